#pragma once

// The core as the application and the headless runner both assemble it: shared state, the
// asynchronous runtime, the full command table and the router, wired the same way in each.

#include <memory>

#include "app/router.hpp"
#include "async/async_runtime.hpp"
#include "engine/app_state.hpp"
#include "history/history_service.hpp"
#include "platform/environment.hpp"
#include "platform/event_sink.hpp"
#include "platform/secret_store.hpp"
#include "platform/shell.hpp"
#include "platform/window_manager.hpp"
#include "streaming/query_table.hpp"

namespace loomi::startup {

class Core {
 public:
  Core(const platform::Environment& environment, platform::EventSink& events,
       std::unique_ptr<platform::SecretStore> secrets,
       platform::WindowManager* windows = nullptr);
  // Stops the runtime before the stores go, so no command is still using them and a call a
  // store finishes late still has a runtime to report to.
  ~Core();
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  const app::Router& router() const { return router_; }
  // The headless runner looks here to learn when no stream is left running.
  const streaming::QueryTable& queries() const { return queries_; }

  // What the shell calls with every bridge call of a page.
  platform::CallHandler call_handler() const;

 private:
  engine::AppState state_;
  streaming::QueryTable queries_;
  async::AsyncRuntime runtime_;
  // After the runtime, so it goes first: its thread ends while the runtime it answers to (and
  // whose work its queued calls hold) still exists.
  history::HistoryService history_;
  app::CommandTable table_;
  std::unique_ptr<platform::SecretStore> secrets_;
  app::Router router_;
};

}  // namespace loomi::startup

#pragma once

// The core as the application and the headless runner both assemble it: environment, shared
// state, runtime, command table and router, wired the same way in each.

#include <memory>

#include "app/all_commands.hpp"
#include "app/router.hpp"
#include "app/runtime.hpp"
#include "platform/environment.hpp"
#include "platform/event_sink.hpp"
#include "platform/secret_store.hpp"

namespace loomi::app {

class Core {
 public:
  Core(const platform::Environment& environment, platform::EventSink& events,
       std::unique_ptr<platform::SecretStore> secrets,
       platform::WindowManager* windows = nullptr);
  // Stops the runtime before the store goes, so no command is still using it and a call the
  // store finishes late still has a runtime to report to.
  ~Core();
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  const Router& router() const { return router_; }
  AppState& state() { return state_; }
  Runtime& runtime() { return runtime_; }

 private:
  AppState state_;
  CommandTable table_;
  Runtime runtime_;
  std::unique_ptr<platform::SecretStore> secrets_;
  Router router_;
};

}  // namespace loomi::app

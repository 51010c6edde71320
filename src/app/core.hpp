#pragma once

// The core as the application and the headless runner both assemble it: environment, shared
// state, runtime, command table and router, wired the same way in each.

#include <memory>

#include "app/all_commands.hpp"
#include "app/router.hpp"
#include "app/runtime.hpp"
#include "platform/environment.hpp"
#include "platform/event_sink.hpp"

namespace loomi::app {

class Core {
 public:
  Core(const platform::Environment& environment, platform::EventSink& events);

  const Router& router() const { return router_; }
  AppState& state() { return state_; }
  Runtime& runtime() { return runtime_; }

 private:
  AppState state_;
  CommandTable table_;
  Runtime runtime_;
  Router router_;
};

}  // namespace loomi::app

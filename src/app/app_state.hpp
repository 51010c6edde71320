#pragma once

// The core's only shared mutable state, alive for the whole process. Each field sits behind its
// own asynchronous FIFO lock. Lock order: `engine` before `active_queries`.

#include <set>
#include <string>

#include "app/fifo_mutex.hpp"
#include "engine/engine.hpp"

namespace loomi::app {

struct AppState {
  explicit AppState(engine::EngineSettings settings) : engine(engine::Engine{std::move(settings)}) {}

  Guarded<engine::Engine> engine;
  Guarded<std::set<std::string>> active_queries;
};

}  // namespace loomi::app

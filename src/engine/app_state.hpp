#pragma once

// The engine's shared mutable state, alive for the whole process: the engine behind its own
// asynchronous FIFO lock. The table of streaming queries is not here: it is shared with the other
// back ends (see streaming/query_table.hpp). Start-up owns both and hands them to the features.

#include "async/fifo_mutex.hpp"
#include "engine/engine.hpp"

namespace loomi::engine {

struct AppState {
  explicit AppState(EngineSettings settings) : engine(std::move(settings)) {}

  async::Guarded<Engine> engine;
};

}  // namespace loomi::engine

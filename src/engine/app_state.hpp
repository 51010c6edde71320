#pragma once

// The core's only shared mutable state, alive for the whole process: the engine and the table
// of active direct queries, each behind its own asynchronous FIFO lock. Lock order: `engine`
// before `active_queries`. Start-up owns it and hands it to the features that use it.

#include <atomic>
#include <cstddef>
#include <set>
#include <string>

#include "async/fifo_mutex.hpp"
#include "engine/engine.hpp"

namespace loomi::engine {

struct AppState {
  explicit AppState(EngineSettings settings) : engine(std::move(settings)) {}

  async::Guarded<Engine> engine;
  async::Guarded<std::set<std::string>> active_queries;
  // Streaming tasks still running. Not the table: a cancelled query leaves the table but its
  // stream goes on to its end. The headless runner waits for this to reach zero before exiting.
  std::atomic<std::size_t> running_streams{0};
};

}  // namespace loomi::engine

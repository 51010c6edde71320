/*
 * Runs one io_context on a pool of threads and joins them on stop.
 */
#include "async/async_runtime.hpp"

#include <algorithm>

namespace loomi::async {

AsyncRuntime::AsyncRuntime(unsigned worker_count)
    : io_(static_cast<int>(worker_count)), keep_running_(io_.get_executor()) {
  workers_.reserve(worker_count);
  for (unsigned i = 0; i < worker_count; ++i) workers_.emplace_back([this] { io_.run(); });
}

AsyncRuntime::~AsyncRuntime() { stop(); }

void AsyncRuntime::stop() {
  keep_running_.reset();
  // Resetting the guard alone would let run() finish the queued work first; this makes it return
  // early.
  io_.stop();
  for (auto& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

unsigned AsyncRuntime::default_worker_count() {
  // hardware_concurrency() may return 0 when the count is unknown; that becomes 2, and 32 becomes
  // 8.
  return std::clamp(std::thread::hardware_concurrency(), 2U, 8U);
}

}  // namespace loomi::async

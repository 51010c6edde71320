#pragma once

// The asynchronous runtime: one io_context served by a small pool of worker threads. Asynchronous
// commands and the tasks they start run here; nothing on it may block a thread for long.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <thread>
#include <vector>

namespace loomi::async {

class AsyncRuntime {
 public:
  explicit AsyncRuntime(unsigned worker_count = default_worker_count());
  ~AsyncRuntime();
  AsyncRuntime(const AsyncRuntime&) = delete;
  AsyncRuntime& operator=(const AsyncRuntime&) = delete;

  boost::asio::any_io_executor executor() { return io_.get_executor(); }

  // Stops the workers; work still queued is dropped with the process.
  void stop();

  static unsigned default_worker_count();

 private:
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keep_running_;
  std::vector<std::thread> workers_;
};

}  // namespace loomi::async

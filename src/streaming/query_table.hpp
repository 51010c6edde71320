#pragma once

// The streaming queries in flight, whichever back end answers them: each query's identifier with
// the signal that stops it, and how many stream tasks are still running. Start-up owns the one
// table and hands it to every feature that streams; `cancel_query` stops any of them through it.
// Safe from any thread.

#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "streaming/cancel_signal.hpp"

namespace loomi::streaming {

// Counts one stream task as running for as long as it exists (it moves with the task's frame),
// also when the runtime stops and drops the frame before the stream has ended.
class RunningStream {
 public:
  explicit RunningStream(std::atomic<std::size_t>& count) : count_(&count) { count_->fetch_add(1); }
  RunningStream(RunningStream&& other) noexcept : count_(std::exchange(other.count_, nullptr)) {}
  RunningStream(const RunningStream&) = delete;
  RunningStream& operator=(const RunningStream&) = delete;
  RunningStream& operator=(RunningStream&&) = delete;
  ~RunningStream() {
    if (count_ != nullptr) count_->fetch_sub(1);
  }

 private:
  std::atomic<std::size_t>* count_;
};

class QueryTable {
 public:
  // Enters a query; its stream task keeps the signal (the table only sees it) and races its reads
  // against it.
  std::shared_ptr<CancelSignal> enter(const std::string& query_id,
                                      boost::asio::any_io_executor executor);
  // Takes the query out and raises its signal; false when it was not there (never entered,
  // already finished or already cancelled).
  bool cancel(const std::string& query_id);
  // Takes the query out, if still there, once its stream has ended.
  void finish(const std::string& query_id);
  std::size_t size() const;

  // Counted before the task is handed to the runtime, so no one sees zero in between.
  RunningStream count_running_stream() { return RunningStream(running_streams_); }
  // The headless runner waits for this to reach zero before it exits.
  std::size_t running_streams() const { return running_streams_.load(); }

 private:
  mutable std::mutex mutex_;
  // Held by the stream tasks, seen here: a signal waits on the runtime's executor and must go
  // with the tasks when the runtime ends, never after it with the table.
  std::map<std::string, std::weak_ptr<CancelSignal>> signals_;
  std::atomic<std::size_t> running_streams_{0};
};

}  // namespace loomi::streaming

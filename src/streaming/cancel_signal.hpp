#pragma once

// The Stop button as a stream task sees it: raised once from any thread, awaited by the task
// that streams the reply, which races it against its next read so that a stop never waits for
// the server's next word.

#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/system/error_code.hpp>

namespace loomi::streaming {

class CancelSignal {
 public:
  explicit CancelSignal(boost::asio::any_io_executor executor);
  CancelSignal(const CancelSignal&) = delete;
  CancelSignal& operator=(const CancelSignal&) = delete;

  // Safe from any thread; raising twice is raising once.
  void raise() noexcept;
  bool raised() const noexcept { return raised_.load(); }

  // Completes once the signal is raised (at once when it already was). Cancelling the wait (as
  // the losing side of a race) ends it early without raising anything.
  boost::asio::awaitable<void> wait();

 private:
  // Nothing is ever sent: closing the channel is what wakes every waiter, present and future.
  using Bell = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;

  std::atomic<bool> raised_{false};
  Bell bell_;
};

}  // namespace loomi::streaming

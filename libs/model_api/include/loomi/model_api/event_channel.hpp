#pragma once

// The bounded queue between the background reader of one reply and its consumer: one sender,
// one receiver, safe across threads. A full queue makes the sender wait, and a waiting sender
// reads no more of the body, so a slow consumer holds the server back. A consumer that hangs up
// rings a bell the sender can race its reads against, so a reader waiting for a silent server
// learns of it at once.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/system/error_code.hpp>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "loomi/model_api/stream_event.hpp"

namespace loomi::model_api {

inline constexpr std::size_t event_channel_capacity = 256;

namespace detail {
// An empty optional marks the end of events. The queue's own close() would drop what is still
// buffered, so the sender ends with this marker instead.
using EventChannel = boost::asio::experimental::concurrent_channel<void(
    boost::system::error_code, std::optional<StreamEvent>)>;
// Nothing is ever sent on it: the receiver closes it when it hangs up.
using HangUpBell = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;
}  // namespace detail

// The consumer's end. Dropping it tells the sender to stop: its pending and later sends fail.
class StreamReceiver {
 public:
  StreamReceiver(std::shared_ptr<detail::EventChannel> channel,
                 std::shared_ptr<detail::HangUpBell> bell)
      : channel_(std::move(channel)), bell_(std::move(bell)) {}
  StreamReceiver(StreamReceiver&& other) noexcept = default;
  StreamReceiver& operator=(StreamReceiver&& other) noexcept;
  StreamReceiver(const StreamReceiver&) = delete;
  StreamReceiver& operator=(const StreamReceiver&) = delete;
  ~StreamReceiver();

  // The next event, or std::nullopt once the sender has finished (and from then on).
  boost::asio::awaitable<std::optional<StreamEvent>> receive();

 private:
  void hang_up() noexcept;

  std::shared_ptr<detail::EventChannel> channel_;
  std::shared_ptr<detail::HangUpBell> bell_;
  bool ended_ = false;
};

// The background reader's end.
class StreamSender {
 public:
  StreamSender(std::shared_ptr<detail::EventChannel> channel,
               std::shared_ptr<detail::HangUpBell> bell)
      : channel_(std::move(channel)), bell_(std::move(bell)) {}
  StreamSender(StreamSender&& other) noexcept = default;
  StreamSender& operator=(StreamSender&&) = delete;
  StreamSender(const StreamSender&) = delete;
  StreamSender& operator=(const StreamSender&) = delete;
  // A sender dropped before finish() closes the queue, so the receiver does not wait forever.
  ~StreamSender();

  // Waits for room; false when the receiver is gone.
  boost::asio::awaitable<bool> send(StreamEvent event);
  // Queues the end of events behind everything sent (waiting for room), unless the receiver is
  // gone.
  boost::asio::awaitable<void> finish();
  // Completes once the receiver is gone (at once when it already is); meant to be raced against
  // a read, which may wait for the server for a long time.
  boost::asio::awaitable<void> hung_up();

 private:
  std::shared_ptr<detail::EventChannel> channel_;
  std::shared_ptr<detail::HangUpBell> bell_;
  bool finished_ = false;
};

// A new queue of event_channel_capacity events.
std::pair<StreamSender, StreamReceiver> make_event_channel(boost::asio::any_io_executor executor);

}  // namespace loomi::model_api

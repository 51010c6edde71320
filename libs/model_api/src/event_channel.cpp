#include "loomi/model_api/event_channel.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <tuple>

namespace loomi::model_api {

namespace {
constexpr auto no_throw = boost::asio::as_tuple(boost::asio::use_awaitable);
}

StreamReceiver& StreamReceiver::operator=(StreamReceiver&& other) noexcept {
  if (this != &other) {
    hang_up();
    channel_ = std::move(other.channel_);
    bell_ = std::move(other.bell_);
    ended_ = other.ended_;
  }
  return *this;
}

StreamReceiver::~StreamReceiver() { hang_up(); }

void StreamReceiver::hang_up() noexcept {
  if (!channel_) return;
  // Close first so later sends fail at once, then cancel the send that may already be waiting
  // for room (closing alone leaves a waiting sender parked).
  channel_->close();
  channel_->cancel();
  channel_.reset();
  if (bell_) bell_->close();
  bell_.reset();
}

boost::asio::awaitable<std::optional<StreamEvent>> StreamReceiver::receive() {
  if (ended_ || !channel_) co_return std::nullopt;
  auto [error, event] = co_await channel_->async_receive(no_throw);
  if (error || !event) {
    ended_ = true;
    co_return std::nullopt;
  }
  co_return std::move(event);
}

StreamSender::~StreamSender() {
  if (channel_ && !finished_) channel_->close();
}

boost::asio::awaitable<bool> StreamSender::send(StreamEvent event) {
  std::optional<StreamEvent> item(std::move(event));
  auto [error] = co_await channel_->async_send(boost::system::error_code{}, std::move(item),
                                               no_throw);
  co_return !error;
}

boost::asio::awaitable<void> StreamSender::finish() {
  std::optional<StreamEvent> end_marker;
  auto [error] = co_await channel_->async_send(boost::system::error_code{}, std::move(end_marker),
                                               no_throw);
  (void)error;  // a receiver that is gone needs no end marker
  finished_ = true;
}

boost::asio::awaitable<void> StreamSender::hung_up() {
  // Ends with an error either way: the bell closed, or this wait was cancelled.
  co_await bell_->async_receive(no_throw);
}

std::pair<StreamSender, StreamReceiver> make_event_channel(boost::asio::any_io_executor executor) {
  auto channel = std::make_shared<detail::EventChannel>(executor, event_channel_capacity);
  auto bell = std::make_shared<detail::HangUpBell>(std::move(executor), 0);
  return {StreamSender(channel, bell), StreamReceiver(channel, bell)};
}

}  // namespace loomi::model_api

#include "streaming/cancel_signal.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace loomi::streaming {

CancelSignal::CancelSignal(boost::asio::any_io_executor executor) : bell_(std::move(executor), 0) {}

void CancelSignal::raise() noexcept {
  raised_.store(true);
  bell_.close();
}

boost::asio::awaitable<void> CancelSignal::wait() {
  if (raised()) co_return;
  // Ends with an error either way: the channel closed, or the wait itself was cancelled.
  co_await bell_.async_receive(boost::asio::as_tuple(boost::asio::use_awaitable));
}

}  // namespace loomi::streaming

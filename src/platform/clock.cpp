/*
 * Waits by suspending the calling coroutine on a timer, leaving its thread free.
 */
#include "platform/clock.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace loomi::platform {

boost::asio::awaitable<void> SteadyClock::sleep(Duration duration) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, duration);
  // A cancelled wait throws boost::system::system_error out of sleep.
  co_await timer.async_wait(boost::asio::use_awaitable);
}

}  // namespace loomi::platform

#pragma once

// Time behind an interface: code with waits and budgets takes a Clock, so tests can run a
// 150-second budget in microseconds and see every wait exactly.

#include <boost/asio/awaitable.hpp>
#include <chrono>

namespace loomi::platform {

class Clock {
 public:
  using Duration = std::chrono::milliseconds;
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
  virtual boost::asio::awaitable<void> sleep(Duration duration) = 0;
};

// The monotonic clock, with waits on the calling coroutine's executor.
class SteadyClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::steady_clock::now(); }
  boost::asio::awaitable<void> sleep(Duration duration) override;
};

}  // namespace loomi::platform

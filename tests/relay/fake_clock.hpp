#pragma once

// A clock that only moves when told: sleeping advances it at once and is recorded.

#include <vector>

#include "platform/clock.hpp"

namespace loomi::testing {

class FakeClock final : public platform::Clock {
 public:
  TimePoint now() const override { return now_; }
  boost::asio::awaitable<void> sleep(Duration duration) override {
    sleeps.push_back(duration);
    now_ += duration;
    co_return;
  }
  void advance(Duration duration) { now_ += duration; }

  std::vector<Duration> sleeps;

 private:
  TimePoint now_{};
};

}  // namespace loomi::testing

#pragma once

// How long the accept loop rests after a failed accept. A failure such as "too many open files"
// leaves the pending connection in the queue, so accepting again at once fails again at once and
// would spin a core; the wait starts short and doubles up to a second, and a successful accept
// starts it over.

#include <algorithm>
#include <chrono>

namespace standin {

class AcceptBackoff {
 public:
  static constexpr std::chrono::milliseconds first_wait{100};
  static constexpr std::chrono::milliseconds longest_wait{1000};

  std::chrono::milliseconds after_failure() {
    const auto wait = next_;
    next_ = std::min(next_ * 2, longest_wait);
    return wait;
  }

  void after_success() { next_ = first_wait; }

 private:
  std::chrono::milliseconds next_ = first_wait;
};

}  // namespace standin

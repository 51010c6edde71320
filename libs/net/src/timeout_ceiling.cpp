/*
 * Keeps one process-wide ceiling in an atomic and shortens time-outs to it.
 */
#include "loomi/net/timeout_ceiling.hpp"

#include <algorithm>
#include <atomic>

namespace loomi::net {

namespace {

// Zero: no ceiling. Atomic because clients are built on several threads.
std::atomic<std::chrono::milliseconds::rep> ceiling_ms{0};

}  // namespace

void cap_total_timeouts(std::chrono::milliseconds ceiling) {
  // Zero or a negative ceiling becomes 1 ms, since a stored zero would read as no ceiling.
  ceiling_ms.store(std::max<std::chrono::milliseconds::rep>(ceiling.count(), 1));
}

std::optional<std::chrono::milliseconds> total_timeout_ceiling() {
  // Loaded once, so the value tested is the value returned.
  const auto ms = ceiling_ms.load();
  if (ms == 0) return std::nullopt;
  return std::chrono::milliseconds(ms);
}

std::chrono::milliseconds within_ceiling(std::chrono::milliseconds timeout) {
  const auto ceiling = total_timeout_ceiling();
  return ceiling ? std::min(timeout, *ceiling) : timeout;
}

}  // namespace loomi::net

#pragma once

// An upper bound on every client's total time-out, process-wide. Each client keeps its own
// time-out (the relay waits two minutes, a model's answer five); tests that drive the real
// commands against a server that stalls or drips set a ceiling of a few seconds, so a stall is
// proven to end without holding the test for minutes. Unset, nothing changes. Set it once at
// start, before the first client is built.

#include <chrono>
#include <optional>

namespace loomi::net {

void cap_total_timeouts(std::chrono::milliseconds ceiling);
std::optional<std::chrono::milliseconds> total_timeout_ceiling();

// `timeout`, or the ceiling when that is shorter.
std::chrono::milliseconds within_ceiling(std::chrono::milliseconds timeout);

}  // namespace loomi::net

#pragma once

// RFC 3339 date-times, read strictly: full date, "T", full time with optional fraction, and a
// time-zone offset that is either "Z" or a signed "hh:mm". Anything else is not a date-time.

#include <chrono>
#include <optional>
#include <string_view>

namespace loomi::companion {

struct OffsetDateTime {
  // The moment in UTC. Fractions finer than a nanosecond are dropped.
  std::chrono::sys_time<std::chrono::nanoseconds> instant;
  // The offset the text was written in; local time = instant + offset.
  std::chrono::minutes offset{0};

  bool operator==(const OffsetDateTime&) const = default;
};

std::optional<OffsetDateTime> parse_rfc3339(std::string_view text);

}  // namespace loomi::companion

#pragma once

// The "retry-after" header of a rate-limited or overloaded reply.

#include <cstdint>
#include <optional>
#include <string_view>

namespace loomi::model_api {

// Whole seconds: an optional "+" and one or more decimal digits that fit 64 bits, nothing else.
// Anything else (absent, an HTTP date, a fraction, a sign of minus, a lone "+", spaces, bytes
// outside visible ASCII) gives nothing, and the caller waits its own backoff instead.
std::optional<std::uint64_t> parse_retry_after_seconds(std::string_view value);

}  // namespace loomi::model_api

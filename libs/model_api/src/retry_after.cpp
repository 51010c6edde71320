/*
 * Reads a Retry-After value given in whole seconds; a date, a sign other than one leading plus, or
 * spaces give nothing.
 */
#include "loomi/model_api/retry_after.hpp"

#include <charconv>

namespace loomi::model_api {

std::optional<std::uint64_t> parse_retry_after_seconds(std::string_view value) {
  // from_chars does not accept a plus sign, so it is removed first: "+5" gives 5.
  if (value.starts_with('+')) value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t seconds = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  // Too many digits for 64 bits, such as 18446744073709551616, give nothing.
  if (error != std::errc{} || end != value.data() + value.size()) return std::nullopt;
  return seconds;
}

}  // namespace loomi::model_api

/*
 * Two checks on header values, holding no state: one compares a Host header with the loopback
 * names and the listening port, the other sorts an Origin header by comparing it exactly with the
 * one allowed origin.
 */
#include "caller_guard.hpp"

#include <charconv>

#include "loomi/text/ascii.hpp"

namespace standin {

bool host_is_ours(std::optional<std::string_view> host, std::uint16_t port) {
  if (!host) return false;
  std::string_view name = *host;
  std::uint16_t named_port = 80;
  if (const auto colon = name.rfind(':'); colon != std::string_view::npos) {
    const std::string_view digits = name.substr(colon + 1);
    const auto* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, named_port);
    // The port must be a number right to the end: "localhost:", "localhost:80x" and
    // "localhost:70000" are all refused, the last because it overflows 16 bits.
    if (digits.empty() || error != std::errc{} || stop != end) return false;
    name = name.substr(0, colon);
  }
  const std::string lowered = loomi::text::to_lower_ascii(name);
  return (lowered == "127.0.0.1" || lowered == "localhost") && named_port == port;
}

OriginVerdict judge_origin(std::optional<std::string_view> origin) {
  if (!origin) return OriginVerdict::absent;
  return *origin == allowed_origin ? OriginVerdict::allowed : OriginVerdict::foreign;
}

}  // namespace standin

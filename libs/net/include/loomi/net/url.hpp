#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "loomi/net/failure.hpp"

namespace loomi::net {

// Scheme, host and port: credentials are only ever sent back to the origin they were
// given for.
struct Origin {
  std::string scheme;
  std::string host;
  std::uint32_t port = 0;
  bool operator==(const Origin&) const = default;
};

std::expected<Origin, Failure> origin_of(std::string_view url);

// Whether a host, as origin_of gives it, names this machine's loopback interface: "localhost",
// an IPv4 address in 127.0.0.0/8, or ::1 (with or without brackets). Names that only resolve
// to loopback do not count: what a name resolves to can change.
bool is_loopback_host(std::string_view host);

// Resolves a Location header value (absolute or relative) against the URL it came from.
std::expected<std::string, Failure> resolve_url(std::string_view base, std::string_view location);

}  // namespace loomi::net

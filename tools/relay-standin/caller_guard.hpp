#pragma once

// Who may use the stand-in. It listens on loopback, but any web page open in the user's browser
// can also reach loopback: a page may send requests from its own origin, or rebind its own host
// name to 127.0.0.1. So a request must name the stand-in itself as its Host, and only the
// application's own page may call it across origins. Requests without an Origin header (the
// application's core, curl, tests) are not browser requests and pass that check.

#include <cstdint>
#include <optional>
#include <string_view>

namespace standin {

// The application's page; the only origin given cross-origin answers.
inline constexpr std::string_view allowed_origin = "loomi://localhost";

// Whether a Host header names this server: "127.0.0.1" or "localhost" (any case) with the
// listening port; without a port only when that port is 80. No Host header is not ours.
bool host_is_ours(std::optional<std::string_view> host, std::uint16_t port);

enum class OriginVerdict {
  absent,   // no Origin header: not a cross-origin browser request
  allowed,  // the application's page
  foreign,  // any other page, including the opaque "null"
};

OriginVerdict judge_origin(std::optional<std::string_view> origin);

}  // namespace standin

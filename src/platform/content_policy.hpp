#pragma once

// The Content-Security-Policy every document of our own scheme is served with. The page runs
// only its own bundled scripts (no inline script, no eval), embeds no frame, object or plugin,
// submits no form and cannot move its base; it draws images only from our own origin and data:
// addresses (the core fetches a reply's remote image for it); what it may reach with fetch is our
// own origin and the few web origins start-up names. A reply that slips past the page's renderer still finds
// nothing it can run or load.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace loomi::platform {

// The policy, with `connect_origins` (each "scheme://host[:port]") added to connect-src.
std::string page_content_policy(std::span<const std::string> connect_origins);

// "scheme://host[:port]" of an http or https address, lowercased; nothing for any other address
// or one whose host could smuggle in another directive (spaces, ";" or ",").
std::optional<std::string> web_origin(std::string_view url);

}  // namespace loomi::platform

#include "platform/content_policy.hpp"

#include <algorithm>

namespace loomi::platform {

namespace {

// Images: our own and inline data ones only. An image from elsewhere in a reply is fetched by the
// core once the person presses "Load image" on its card (the `fetch_image` command) and comes
// back as a data: address, so no address in a reply can make the page send a request of its own.
// No blob: either: the page makes blobs only for downloads (share/saveFile.ts), which are no image.
// Styles: React writes style attributes (code highlighting colours each token), so style
// attributes stay allowed; style elements and sheets come from our own origin only.
constexpr std::string_view fixed_directives =
    "default-src 'self'; script-src 'self'; object-src 'none'; frame-src 'none'; child-src 'none'; "
    "worker-src 'self'; base-uri 'none'; form-action 'none'; img-src 'self' data:; "
    "style-src 'self' 'unsafe-inline'; style-src-elem 'self'; font-src 'self' data:; media-src 'none'; manifest-src 'self'; "
    "connect-src 'self'";

bool is_host_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' || c == '[' ||
         c == ']';
}

std::string lowercase(std::string_view text) {
  std::string lowered(text);
  std::ranges::transform(lowered, lowered.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return lowered;
}

}  // namespace

std::string page_content_policy(std::span<const std::string> connect_origins) {
  std::string policy(fixed_directives);
  for (const auto& origin : connect_origins) policy += " " + origin;
  return policy;
}

std::optional<std::string> web_origin(std::string_view url) {
  const std::string lowered = lowercase(url);
  for (const std::string_view scheme : {"https://", "http://"}) {
    if (!lowered.starts_with(scheme)) continue;
    const std::string_view rest = std::string_view(lowered).substr(scheme.size());
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // User information is never part of an origin, and a host must be there.
    if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
    if (!std::ranges::all_of(authority, is_host_character)) return std::nullopt;
    return std::string(scheme) + std::string(authority);
  }
  return std::nullopt;
}

}  // namespace loomi::platform

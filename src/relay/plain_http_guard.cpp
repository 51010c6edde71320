/*
 * Looks at each endpoint's origin in turn and stops at the first plain-HTTP one off loopback, so
 * the caller can give up before the key is sent.
 */
#include "relay/plain_http_guard.hpp"

#include "loomi/net/url.hpp"

namespace loomi::relay {

std::expected<void, std::string> refuse_plain_http_off_loopback(const std::vector<std::string>& endpoints) {
  for (const std::string& endpoint : endpoints) {
    const auto origin = net::origin_of(endpoint);
    if (!origin || origin->scheme != "http" || net::is_loopback_host(origin->host)) continue;
    return std::unexpected("Refusing to send the API key over plain HTTP to " + origin->host + "; use https");
  }
  return {};
}

}  // namespace loomi::relay

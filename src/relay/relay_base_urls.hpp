#pragma once

// Where the relay is. Without QUORVEX_RELAY_URL (unset or blank) the built-in primary and
// fallback; with it, that one relay alone, so that a local relay being down never sends the
// prompt and the key to the public one. A call's own API URL is its primary, followed by the
// built-in fallback.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.hpp"

namespace loomi::relay {

inline constexpr std::string_view relay_url_variable = "QUORVEX_RELAY_URL";

struct RelayBaseUrls {
  // The built-in pair (tests put loopback servers here).
  std::string primary;
  std::string fallback;
  // QUORVEX_RELAY_URL normalised: when present, the only relay, in place of both above.
  std::optional<std::string> replacement;
};

RelayBaseUrls builtin_base_urls();
RelayBaseUrls relay_base_urls(const platform::Environment& environment);

// Every trailing "/" removed, then one trailing "/v2" removed; "/v2" alone becomes the empty
// text, which is kept as a (useless) primary so that the fallback still answers.
std::string normalise_api_url(std::string_view url);

// With the call's API URL: [it normalised, the built-in fallback]. Otherwise the replacement
// alone when there is one, else [the built-in primary, the built-in fallback].
std::vector<std::string> endpoints_for(const RelayBaseUrls& base_urls,
                                       const std::optional<std::string>& api_url);

}  // namespace loomi::relay

#pragma once

// Where the relay is. The built-in base URLs, with QUORVEX_RELAY_URL (when set and not blank)
// in place of the built-in primary; the fallback always stays. A call's own API URL replaces
// the primary for that call.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.hpp"

namespace loomi::relay {

inline constexpr std::string_view relay_url_variable = "QUORVEX_RELAY_URL";

struct RelayBaseUrls {
  std::string primary;
  std::string fallback;
};

RelayBaseUrls builtin_base_urls();
RelayBaseUrls relay_base_urls(const platform::Environment& environment);

// Every trailing "/" removed, then one trailing "/v2" removed; "/v2" alone becomes the empty
// text, which is kept as a (useless) primary so that the fallback still answers.
std::string normalise_api_url(std::string_view url);

// [the call's API URL normalised, or the configured primary; the configured fallback].
std::vector<std::string> endpoints_for(const RelayBaseUrls& base_urls,
                                       const std::optional<std::string>& api_url);

}  // namespace loomi::relay

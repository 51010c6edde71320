/*
 * Works out which base URLs a request may go to. relay_base_urls adds the environment's
 * replacement to the built-in pair, and endpoints_for combines the result with a call's own URL
 * into the ordered list that the failover loop walks.
 */
#include "relay/relay_base_urls.hpp"

#include "loomi/text/ascii.hpp"
#include "loomi/text/utf8_text.hpp"
#include "relay/failover.hpp"

namespace loomi::relay {

RelayBaseUrls builtin_base_urls() {
  auto endpoints = default_endpoints();
  // Relies on default_endpoints returning the primary first and the fallback second.
  return {std::move(endpoints.at(0)), std::move(endpoints.at(1))};
}

RelayBaseUrls relay_base_urls(const platform::Environment& environment) {
  auto base_urls = builtin_base_urls();
  const auto configured = environment.text(relay_url_variable);
  if (configured && !text::is_blank(*configured)) {
    base_urls.replacement = normalise_api_url(*configured);
  }
  return base_urls;
}

std::string normalise_api_url(std::string_view url) {
  std::string trimmed = text::without_trailing_slashes(url);
  if (trimmed.size() > 2 && trimmed.ends_with("/v2")) trimmed.resize(trimmed.size() - 3);
  return trimmed;
}

std::vector<std::string> endpoints_for(const RelayBaseUrls& base_urls,
                                       const std::optional<std::string>& api_url) {
  if (api_url) return {normalise_api_url(*api_url), base_urls.fallback};
  if (base_urls.replacement) return {*base_urls.replacement};
  return {base_urls.primary, base_urls.fallback};
}

}  // namespace loomi::relay

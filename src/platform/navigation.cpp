#include "platform/navigation.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "loomi/text/ascii.hpp"

namespace loomi::platform {

namespace {

// The scheme in lower case, or empty when the text has none.
std::string scheme_of(std::string_view uri) {
  const auto colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string scheme(uri.substr(0, colon));
  const bool well_formed = std::isalpha(static_cast<unsigned char>(scheme.front())) &&
                           std::ranges::all_of(scheme, [](unsigned char c) {
                             return std::isalnum(c) || c == '+' || c == '-' || c == '.';
                           });
  if (!well_formed) return {};
  return text::to_lower_ascii(scheme);
}

}  // namespace

bool is_app_page(std::string_view uri) {
  if (!uri.starts_with(app_origin)) return false;
  const auto rest = uri.substr(app_origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool is_external_link(std::string_view uri) {
  static constexpr std::array<std::string_view, 4> schemes = {"http", "https", "mailto", "tel"};
  const auto scheme = scheme_of(uri);
  return std::ranges::find(schemes, scheme) != schemes.end();
}

NavigationVerdict judge_navigation(std::string_view uri) {
  if (is_app_page(uri)) return NavigationVerdict::stay_in_view;
  if (is_external_link(uri)) return NavigationVerdict::open_externally;
  return NavigationVerdict::refuse;
}

}  // namespace loomi::platform

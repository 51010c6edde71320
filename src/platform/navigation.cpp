/*
 * Sorts a requested URL into one of our pages, an object URL of ours, an outside link or anything
 * else, and answers with a verdict. For our own origin the verdict depends on what the window
 * already shows; for the others it depends on how the navigation was started. The functions keep
 * no state, so the request must carry everything they need.
 */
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
  // A colon at position 0 would leave an empty scheme, and front() below needs at least one
  // character.
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string scheme(uri.substr(0, colon));
  // The cast matters because the cctype functions are undefined for negative char values, which
  // bytes above 127 can be.
  const bool well_formed = std::isalpha(static_cast<unsigned char>(scheme.front())) &&
                           std::ranges::all_of(scheme, [](unsigned char c) {
                             return std::isalnum(c) || c == '+' || c == '-' || c == '.';
                           });
  if (!well_formed) return {};
  return text::to_lower_ascii(scheme);
}

std::string_view without_fragment(std::string_view uri) { return uri.substr(0, uri.find('#')); }

// Staying on the shown document: the browser scrolls to a fragment, steps through the page's
// own history entries or reloads it (the page's "Reload App"); none of them is reachable from a
// link to another document.
bool keeps_the_shown_document(const NavigationRequest& request) {
  // The comparison is textual and includes the query, so index.html?a=1 and index.html count as
  // different documents, even for a reload or history step.
  if (without_fragment(request.url) != without_fragment(request.shown_url)) return false;
  switch (request.trigger) {
    case NavigationTrigger::reload:
    case NavigationTrigger::back_forward:
      return true;
    case NavigationTrigger::link_click:
    case NavigationTrigger::other:
      // Without a fragment the browser loads the document afresh.
      return request.url.find('#') != std::string_view::npos;
    case NavigationTrigger::form_submission:
      return false;
  }
  // Reached only by a trigger value outside the enumerators, which is refused.
  return false;
}

NavigationVerdict judge_own_origin(const NavigationRequest& request) {
  if (!request.main_frame) return NavigationVerdict::refuse;
  if (request.shown_url.empty()) {
    // Before the first load, only the requested URL loses its fragment; own_page is compared whole
    // and so must be given without one.
    return without_fragment(request.url) == request.own_page ? NavigationVerdict::stay_in_view
                                                             : NavigationVerdict::refuse;
  }
  return keeps_the_shown_document(request) ? NavigationVerdict::stay_in_view : NavigationVerdict::refuse;
}

}  // namespace

bool is_app_page(std::string_view uri) {
  if (!uri.starts_with(app_origin)) return false;
  const auto rest = uri.substr(app_origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool is_app_object_url(std::string_view uri) {
  constexpr std::string_view blob = "blob:";
  if (!uri.starts_with(blob)) return false;
  const auto inner = uri.substr(blob.size());
  return inner.starts_with(app_origin) && inner.substr(app_origin.size()).starts_with('/');
}

bool is_external_link(std::string_view uri) {
  static constexpr std::array<std::string_view, 4> schemes = {"http", "https", "mailto", "tel"};
  const auto scheme = scheme_of(uri);
  // A malformed or missing scheme arrives here as an empty string, which matches no entry.
  return std::ranges::find(schemes, scheme) != schemes.end();
}

NavigationVerdict judge_navigation(const NavigationRequest& request) {
  if (is_app_page(request.url)) return judge_own_origin(request);
  if (is_app_object_url(request.url)) {
    // Neither the trigger nor the frame counts here: a person's gesture is enough, even from a
    // subframe.
    return request.user_gesture ? NavigationVerdict::save_as_download : NavigationVerdict::refuse;
  }
  if (!is_external_link(request.url)) return NavigationVerdict::refuse;
  const bool clicked_in_top_frame =
      request.trigger == NavigationTrigger::link_click && request.user_gesture && request.main_frame;
  return clicked_in_top_frame ? NavigationVerdict::open_externally : NavigationVerdict::refuse;
}

}  // namespace loomi::platform

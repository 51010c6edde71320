#pragma once

// Where a web view may go. A window shows its own page and nothing else: after that first load
// only a fragment change, a history step within the page or a reload of it keeps the view, since
// any other load of our own origin would wipe the page (an open conversation with it). Outside
// web, mail and phone links go to the operating system's default handler, but only when a person
// clicked them in the window's top frame; every other way a page, a frame, a form or a refresh
// could reach the system is refused. Everything else is refused, so a page can never be replaced
// by a document that would inherit the bridge. A file the page made itself (an object URL of
// our origin, such as an export) is saved as a download when a person asked for it, never shown.

#include <string_view>

namespace loomi::platform {

inline constexpr std::string_view app_scheme = "loomi";
inline constexpr std::string_view app_origin = "loomi://localhost";

enum class NavigationVerdict { stay_in_view, open_externally, save_as_download, refuse };

// What started a navigation, as the web engine reports it.
enum class NavigationTrigger { link_click, form_submission, back_forward, reload, other };

struct NavigationRequest {
  std::string_view url;
  NavigationTrigger trigger = NavigationTrigger::other;
  bool user_gesture = false;  // a person's click or key press led to it
  bool main_frame = false;    // it targets the window's top frame
  std::string_view shown_url;  // the document the top frame shows; empty before the first load
  std::string_view own_page;   // the window's page, e.g. loomi://localhost/index.html
};

NavigationVerdict judge_navigation(const NavigationRequest& request);

// True for documents of our own scheme and origin: the only pages that get the bridge.
bool is_app_page(std::string_view uri);

// True for object URLs our own pages made (blob:loomi://localhost/...).
bool is_app_object_url(std::string_view uri);

// The schemes the link opener hands to the operating system.
bool is_external_link(std::string_view uri);

}  // namespace loomi::platform

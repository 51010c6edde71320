#pragma once

// Where a web view may go. Our own pages stay in the view; the outside web, mail and phone links
// go to the operating system's default handler; everything else is refused, so a page can never
// be replaced by a document that would inherit the bridge.

#include <string_view>

namespace loomi::platform {

inline constexpr std::string_view app_scheme = "loomi";
inline constexpr std::string_view app_origin = "loomi://localhost";

enum class NavigationVerdict { stay_in_view, open_externally, refuse };

NavigationVerdict judge_navigation(std::string_view uri);

// True for documents of our own scheme and origin: the only pages that get the bridge.
bool is_app_page(std::string_view uri);

// The schemes the link opener hands to the operating system.
bool is_external_link(std::string_view uri);

}  // namespace loomi::platform

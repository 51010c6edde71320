#pragma once

// What the navigation rules of one window remember between WebKit's signals.

#include <string>

namespace loomi::platform::gtk {

struct WindowNavigation {
  std::string own_page;  // the page the window opened with, e.g. loomi://localhost/index.html
  // The document the top frame shows (its fragment changes aside); empty before the first load.
  std::string shown_url;
  // The link a person last clicked in the top frame, announced by the shell's script just
  // before the navigation it starts; WebKit's decision does not say which frame it is for.
  std::string clicked_url;
};

}  // namespace loomi::platform::gtk

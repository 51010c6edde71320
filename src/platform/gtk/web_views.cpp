/*
 * Searches the vector of open windows linearly, by label to find and by widget to remove; a
 * pointer from a lookup can go stale once a window is added or removed.
 */
#include "platform/gtk/web_views.hpp"

#include <algorithm>


namespace loomi::platform::gtk {

void WebViews::remove(GtkWidget* window) {
  std::erase_if(windows_, [window](const OpenWindow& open) { return open.window == window; });
}

const OpenWindow* WebViews::find(std::string_view label) const {
  const auto it = std::ranges::find(windows_, label, &OpenWindow::label);
  return it == windows_.end() ? nullptr : &*it;
}

OpenWindow* WebViews::find_mutable(std::string_view label) {
  const auto it = std::ranges::find(windows_, label, &OpenWindow::label);
  return it == windows_.end() ? nullptr : &*it;
}

}  // namespace loomi::platform::gtk

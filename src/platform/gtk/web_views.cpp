#include "platform/gtk/web_views.hpp"

#include <algorithm>

#include "platform/gtk/main_thread.hpp"
#include "platform/gtk/page_scripts.hpp"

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

const OpenWindow* WebViews::find(WebKitWebView* view) const {
  const auto it = std::ranges::find(windows_, view, &OpenWindow::view);
  return it == windows_.end() ? nullptr : &*it;
}

std::expected<void, std::string> WebEventSink::emit(std::string_view event, const Json& payload) {
  // The script is built here so the emitting thread pays for the JSON, not the main loop.
  auto script = std::make_shared<const std::string>(event_dispatch_script(event, payload));
  main_thread().post([this, script] {
    for (const auto& open : views_.all()) {
      webkit_web_view_evaluate_javascript(open.view, script->c_str(),
                                          static_cast<gssize>(script->size()), nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
    }
  });
  return {};
}

}  // namespace loomi::platform::gtk

#pragma once

// The open windows and their web views, by label. Only the main thread touches them.

#include <webkit2/webkit2.h>

#include <string>
#include <vector>


namespace loomi::platform::gtk {

struct OpenWindow {
  std::string label;
  GtkWidget* window;
  WebKitWebView* view;
  bool always_on_top = false;  // GTK cannot read this back, so the shell keeps it
};

class WebViews {
 public:
  void add(OpenWindow window) { windows_.push_back(std::move(window)); }
  void remove(GtkWidget* window);
  const OpenWindow* find(std::string_view label) const;
  OpenWindow* find_mutable(std::string_view label);
  const std::vector<OpenWindow>& all() const { return windows_; }

 private:
  std::vector<OpenWindow> windows_;
};

}  // namespace loomi::platform::gtk

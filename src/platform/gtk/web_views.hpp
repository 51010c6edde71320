#pragma once

// The open windows' web views, by label, and the event sink that reaches all of them. Only the
// main thread touches the views; the sink may be called from any thread.

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "platform/event_sink.hpp"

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
  const OpenWindow* find(WebKitWebView* view) const;
  OpenWindow* find_mutable(std::string_view label);
  const std::vector<OpenWindow>& all() const { return windows_; }

 private:
  std::vector<OpenWindow> windows_;
};

class WebEventSink final : public EventSink {
 public:
  explicit WebEventSink(WebViews& views) : views_(views) {}
  std::expected<void, std::string> emit(std::string_view event, const Json& payload) override;

 private:
  WebViews& views_;
};

}  // namespace loomi::platform::gtk

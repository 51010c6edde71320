#pragma once

// WebDriver sessions (WebKitWebDriver) driving a window of ours, for the whole-application
// tests. Only when start-up allows it; a session takes over the view built for it.

#include <webkit2/webkit2.h>

#include <array>
#include <string>

namespace loomi::platform::gtk {

struct AutomationTarget {
  std::string program_name;
  std::array<unsigned, 3> version{};
  WebKitWebView* view = nullptr;  // the view a session drives; set once it is built
};

// `target` must outlive the web context.
void allow_automation(WebKitWebContext* web_context, AutomationTarget& target);

}  // namespace loomi::platform::gtk

/*
 * Lets WebDriver sessions attach to a web context. When a session starts it is told the program's
 * name and version, and when it asks for a view it gets the one stored in the target.
 */
#include "platform/gtk/automation.hpp"

#include "platform/gtk/webkit_ptr.hpp"

namespace loomi::platform::gtk {

namespace {

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto& target = *static_cast<AutomationTarget*>(data);
  ApplicationInfoPtr info(webkit_application_info_new());
  webkit_application_info_set_name(info.get(), target.program_name.c_str());
  webkit_application_info_set_version(info.get(), target.version[0], target.version[1], target.version[2]);
  webkit_automation_session_set_application_info(session, info.get());
  // The view is read when the session asks for it, not now. The target travels as a bare pointer,
  // so a view stored after this setup is still found.
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer driven) {
                     return static_cast<AutomationTarget*>(driven)->view;
                   }),
                   data);
}

}  // namespace

void allow_automation(WebKitWebContext* web_context, AutomationTarget& target) {
  webkit_web_context_set_automation_allowed(web_context, TRUE);
  g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), &target);
}

}  // namespace loomi::platform::gtk

// Where a window's view may go, and which links leave it for the operating system's default
// handler: the navigation rules applied to WebKit's policy decisions and to the page's link
// opener requests.

#include "logging/logging.hpp"
#include "platform/gtk/webkit_ptr.hpp"
#include "platform/gtk/gtk_shell.hpp"
#include "platform/navigation.hpp"

namespace loomi::platform::gtk {

namespace {

const auto& log() {
  static const auto logger = logging::logger("quorvex_loomi::shell");
  return logger;
}

}  // namespace

void GtkShell::on_opener_request(const std::string& label, WebKitWebView* view, JSCValue* message) {
  const char* uri = webkit_web_view_get_uri(view);
  if (!may_open_links(label) || !is_app_page(uri != nullptr ? uri : "")) {
    log()->warn("window {} may not open links", label);
    return;
  }
  GObjectPtr<JSCValue> url_value(jsc_value_object_get_property(message, "url"));
  GTextPtr url(jsc_value_is_string(url_value.get()) ? jsc_value_to_string(url_value.get()) : nullptr);
  if (!url) return;
  if (auto opened = opener_.open_url(url.get()); !opened) {
    log()->warn("cannot open a link: {}", opened.error());
  }
}

bool GtkShell::on_decide_policy(const std::string& label, WebKitPolicyDecision* decision,
                                WebKitPolicyDecisionType type) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // WebKit's default
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const std::string uri = webkit_uri_request_get_uri(request);
  const auto verdict = judge_navigation(uri);
  if (verdict == NavigationVerdict::stay_in_view && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  if (verdict == NavigationVerdict::open_externally && may_open_links(label)) {
    if (auto opened = opener_.open_url(uri); !opened) log()->warn("cannot open a link: {}", opened.error());
  } else {
    log()->info("navigation refused in window {}", label);
  }
  return TRUE;
}

}  // namespace loomi::platform::gtk

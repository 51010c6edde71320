// Where a window's view may go, and which links leave it for the operating system's default
// handler: the navigation rules applied to WebKit's policy decisions and to the messages of the
// shell's link script.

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

NavigationTrigger trigger_of(WebKitNavigationType type) {
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
      return NavigationTrigger::link_click;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return NavigationTrigger::form_submission;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
      return NavigationTrigger::back_forward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
      return NavigationTrigger::reload;
    case WEBKIT_NAVIGATION_TYPE_OTHER:
      break;
  }
  return NavigationTrigger::other;
}

std::string string_property(JSCValue* message, const char* name) {
  if (!jsc_value_is_object(message)) return {};
  GObjectPtr<JSCValue> value(jsc_value_object_get_property(message, name));
  if (!jsc_value_is_string(value.get())) return {};
  GTextPtr text(jsc_value_to_string(value.get()));
  return text ? text.get() : "";
}

}  // namespace

// Only the shell's own script world can post here, and its script posts only from inside a
// click the browser marks as trusted (a person's, never one a page script dispatched), so a
// message is a person's click in the top frame.
void GtkShell::on_opener_request(const std::string& label, WebKitWebView* view, WindowNavigation& navigation,
                                 JSCValue* message) {
  const char* uri = webkit_web_view_get_uri(view);
  if (!is_app_page(uri != nullptr ? uri : "")) return;
  if (auto clicked = string_property(message, "clicked"); !clicked.empty()) {
    navigation.clicked_url = std::move(clicked);
    return;
  }
  const std::string url = string_property(message, "open");
  if (url.empty()) return;
  if (!may_open_links(label)) {
    log()->warn("window {} may not open links", label);
    return;
  }
  if (auto opened = opener_.open_url(url); !opened) log()->warn("cannot open a link: {}", opened.error());
}

bool GtkShell::on_decide_policy(const std::string& label, WindowNavigation& navigation,
                                WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // A document inside a frame of the page is never shown, whoever serves it.
    if (webkit_response_policy_decision_is_main_frame_main_resource(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
      return FALSE;  // WebKit's default
    }
    webkit_policy_decision_ignore(decision);
    log()->info("a frame's document refused in window {}", label);
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const std::string uri = webkit_uri_request_get_uri(request);
  const auto trigger = trigger_of(webkit_navigation_action_get_navigation_type(action));
  // WebKitGTK does not say which frame a navigation is for. A link click is the top frame's
  // when the shell's script announced a person's click on that very link just before; for any
  // other navigation the top frame is assumed, which opens nothing outside, and a frame's own
  // document is refused at its response above.
  bool main_frame = true;
  if (trigger == NavigationTrigger::link_click) {
    main_frame = !navigation.clicked_url.empty() && navigation.clicked_url == uri;
    navigation.clicked_url.clear();
  }
  const auto verdict = judge_navigation({.url = uri,
                                         .trigger = trigger,
                                         .user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE,
                                         .main_frame = main_frame,
                                         .shown_url = navigation.shown_url,
                                         .own_page = navigation.own_page});
  if (verdict == NavigationVerdict::stay_in_view && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  if (verdict == NavigationVerdict::save_as_download && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    webkit_policy_decision_download(decision);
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

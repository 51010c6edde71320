// Building one window: a GTK window around a WebKit view with our content manager, wired to the
// shell's bridge, opener, navigation and close handling, then loading its page.

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "logging/logging.hpp"
#include "platform/gtk/bridge.hpp"
#include "platform/gtk/dropped_files.hpp"
#include "platform/gtk/gtk_shell.hpp"
#include "platform/gtk/page_scripts.hpp"
#include "platform/navigation.hpp"

namespace loomi::platform::gtk {

namespace {

const auto& log() {
  static const auto logger = logging::logger("quorvex_loomi::shell");
  return logger;
}

// What the GTK callbacks of one window need; owned by the window and freed with it.
struct WindowBinding {
  // Not owned; the callbacks call into it, so it must outlive the window.
  GtkShell* shell;
  std::string label;
  WebKitWebView* view;
  // Runs at most once: on the first finished load, or when the window is freed before one. May be
  // empty.
  std::function<void()> on_loaded;
  // Updated on load commits and passed to both the opener and the policy handlers, so a click
  // noted by one can be seen by the other.
  WindowNavigation navigation;
};

// Only the refusal of acceleration is set explicitly; otherwise WebKit's default policy stays.
GObjectPtr<WebKitSettings> view_settings(bool hardware_acceleration) {
  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  if (!hardware_acceleration) {
    webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  return settings;
}

GtkWidget* frame_window(const WindowOptions& options) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), options.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), options.width, options.height);
  // One given minimum is enough to set the hint, and the missing one becomes 0: a min_width of 400
  // alone gives 400 by 0.
  if (options.min_width || options.min_height) {
    GdkGeometry geometry{};
    geometry.min_width = options.min_width.value_or(0);
    geometry.min_height = options.min_height.value_or(0);
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(GTK_WINDOW(window), options.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window), options.decorated);
  gtk_window_set_keep_above(GTK_WINDOW(window), options.always_on_top);
  return window;
}

const char* load_event_name(WebKitLoadEvent event) {
  switch (event) {
    case WEBKIT_LOAD_STARTED: return "started";
    case WEBKIT_LOAD_REDIRECTED: return "redirected";
    case WEBKIT_LOAD_COMMITTED: return "committed";
    case WEBKIT_LOAD_FINISHED: return "finished";
  }
  // Reached only for a value outside the four listed.
  return "changed";
}

// The binding is the user data of all four handlers, so it must be complete before this is called
// and stay alive as long as they can fire.
void connect_page_signals(WindowBinding* binding) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(binding->view);
  // The detail after the two colons limits the signal to one handler name, here
  // "script-message-with-reply-received::loomi".
  const auto bridge_signal = fmt::format("script-message-with-reply-received::{}", bridge_handler_name);
  g_signal_connect(content, bridge_signal.c_str(),
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message,
                                  WebKitScriptMessageReply* reply, gpointer data) -> gboolean {
                     auto* bound = static_cast<WindowBinding*>(data);
                     bound->shell->on_bridge_call(bound->view, message, reply);
                     // Marks the message as handled, so no further handler is run for it.
                     return TRUE;
                   }),
                   binding);
  // These messages carry no reply, unlike the bridge's: the shell acts on them and the page's side
  // gets nothing back.
  const auto opener_signal = fmt::format("script-message-received::{}", opener_handler_name);
  g_signal_connect(content, opener_signal.c_str(),
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
                     auto* bound = static_cast<WindowBinding*>(data);
                     bound->shell->on_opener_request(bound->label, bound->view, bound->navigation,
                                                     webkit_javascript_result_get_js_value(result));
                   }),
                   binding);
  g_signal_connect(binding->view, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer data) -> gboolean {
                     auto* bound = static_cast<WindowBinding*>(data);
                     // The shell's answer goes straight to WebKit: TRUE means the decision was
                     // dealt with, FALSE leaves it to WebKit's default handling.
                     return bound->shell->on_decide_policy(bound->label, bound->navigation, decision, type);
                   }),
                   binding);
  g_signal_connect(binding->view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
                     auto* bound = static_cast<WindowBinding*>(data);
                     log()->debug("window {}: load {}", bound->label, load_event_name(event));
                     // Until the commit the view still shows the old document, so recording the
                     // address at the start of a load would name a page not yet shown.
                     if (event == WEBKIT_LOAD_COMMITTED) {
                       const char* uri = webkit_web_view_get_uri(view);
                       bound->navigation.shown_url = uri != nullptr ? uri : "";
                     }
                     if (event == WEBKIT_LOAD_FINISHED && bound->on_loaded) {
                       // The callback is moved out before it is called. A later load of the same
                       // window then finds it empty, as does the clean-up when the window is
                       // freed.
                       std::exchange(bound->on_loaded, {})();
                     }
                   }),
                   binding);
}

// A window without a frame is moved by dragging its page.
void make_page_draggable(WebKitWebView* view) {
  gtk_widget_add_events(GTK_WIDGET(view), GDK_BUTTON_PRESS_MASK);
  g_signal_connect(view, "button-press-event",
                   G_CALLBACK(+[](GtkWidget* widget, GdkEventButton* event, gpointer) -> gboolean {
                     // A double click also arrives as a GDK_2BUTTON_PRESS event; that and the
                     // other buttons return FALSE and go on to the page.
                     if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
                     // The window manager takes over the move from here, which is why it needs the
                     // position on the screen and the time of the press.
                     gtk_window_begin_move_drag(GTK_WINDOW(gtk_widget_get_toplevel(widget)),
                                                static_cast<gint>(event->button),
                                                static_cast<gint>(event->x_root),
                                                static_cast<gint>(event->y_root), event->time);
                     // Stops the event, so the page does not see this press.
                     return TRUE;
                   }),
                   nullptr);
}

// The window and its view are painted in the page's background colour from the first frame;
// GTK's and WebKit's own defaults are a light grey and white.
void paint_background(GtkWidget* window, WebKitWebView* view, const std::string& colour) {
  GdkRGBA background{};
  // A colour GDK cannot parse leaves both the window and the view with their defaults.
  if (!gdk_rgba_parse(&background, colour.c_str())) return;
  // The view is made opaque whatever the text says: "rgba(10,20,30,0.5)" is painted with alpha 1.
  background.alpha = 1.0;
  webkit_web_view_set_background_color(view, &background);
  GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
  // Doubled braces are fmt's escape for single ones: "#202020" gives "window { background-color:
  // #202020; }".
  const std::string rule = fmt::format("window {{ background-color: {}; }}", colour);
  if (gtk_css_provider_load_from_data(css.get(), rule.c_str(), -1, nullptr)) {
    // The style context keeps its own reference to the provider, so the local handle can let go.
    gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
}

}  // namespace

// Labels are unique among open windows. On a duplicate nothing is created and on_loaded is not
// called; once the binding exists, the callback belongs to it.
std::expected<void, std::string> GtkShell::open_window(const WindowOptions& options,
                                                       std::function<void()> on_loaded) {
  if (views_.find(options.label) != nullptr) {
    return std::unexpected(fmt::format("a window labelled {} is already open", options.label));
  }
  // Only one view is given to automation: the first opened while none is recorded. This is settled
  // before the view exists because the property can be set only at construction.
  const bool automated = options_.automation_allowed && automation_.view == nullptr;
  auto manager = build_content_manager();
  auto settings = view_settings(options_.hardware_acceleration);
  // Built with g_object_new because the context and the content manager, too, can be set only at
  // construction. The view holds its own references to the manager and settings, so the local
  // handles may be released at the end.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(),
                                            "user-content-manager", manager.get(), "settings",
                                            settings.get(), "is-controlled-by-automation", automated,
                                            nullptr));
  GtkWidget* window = frame_window(options);
  // The new view has a floating reference, which the container takes over; from here the window
  // owns the view.
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // GTK sizes a window that cannot be resized by its content's request, and a web view asks for
  // 200×200 whatever its page; so such a window's view asks for exactly the window's size.
  if (!options.resizable) gtk_widget_set_size_request(GTK_WIDGET(view), options.width, options.height);

  const std::string uri = fmt::format("{}/{}", app_origin, options.page);
  auto* binding = new WindowBinding{this, options.label, view, std::move(on_loaded), {.own_page = uri}};
  // GLib runs this function when the window object is finalised, which is after its "destroy"
  // signal. A callback still waiting therefore runs after on_window_destroyed.
  g_object_set_data_full(G_OBJECT(window), "loomi-binding", binding, +[](gpointer data) {
    auto* bound = static_cast<WindowBinding*>(data);
    if (bound->on_loaded) bound->on_loaded();  // closed before its page loaded: nobody waits on
    delete bound;
  });
  connect_page_signals(binding);
  paint_background(window, view, options.background);
  if (!options.decorated) make_page_draggable(view);
  hand_dropped_files_to_page(view, *this);
  // A page (or a WebDriver session) closing its view closes the window around it.
  g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer toplevel) {
                     gtk_widget_destroy(GTK_WIDGET(toplevel));
                   }),
                   window);
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer self) {
                     static_cast<GtkShell*>(self)->on_window_destroyed(widget);
                   }),
                   this);

  views_.add({options.label, window, view, options.always_on_top});
  if (automated) automation_.view = view;
  // Loading starts only after the handlers are connected and the window is listed in views_, so
  // the first policy decision and load events find both in place.
  webkit_web_view_load_uri(view, uri.c_str());
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
  log()->info("window {} opened with {}", options.label, uri);
  return {};
}

}  // namespace loomi::platform::gtk

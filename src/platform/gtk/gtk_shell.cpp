#include "platform/gtk/gtk_shell.hpp"

#include <fmt/format.h>

#include <glib-unix.h>

#include <csignal>
#include <memory>
#include <utility>

#include "logging/logging.hpp"
#include "platform/assets/asset_lookup.hpp"
#include "platform/browser_language.hpp"
#include "platform/gtk/main_thread.hpp"
#include "platform/gtk/page_scripts.hpp"
#include "platform/navigation.hpp"

namespace loomi::platform::gtk {

namespace {

const auto& log() {
  static const auto logger = logging::logger("quorvex_loomi::shell");
  return logger;
}

// Frees a g_malloc'd string when it goes out of scope.
struct OwnedText {
  gchar* text;
  ~OwnedText() { g_free(text); }
};

std::string view_uri(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri != nullptr ? uri : "";
}

void answer_bridge_call(WebKitScriptMessageReply* reply, JSCContext* context,
                        const app::CommandOutcome& outcome) {
  Json answer = Json::object();
  if (outcome) {
    answer["ok"] = *outcome;
  } else {
    answer["error"] = outcome.error();
  }
  const std::string text = to_json_text(answer);
  JSCValue* value = jsc_value_new_from_json(context, text.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

void finish_with_status(WebKitURISchemeRequest* request, int status, const std::string& reason) {
  GInputStream* empty = g_memory_input_stream_new();
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(empty, 0);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason.c_str());
  webkit_uri_scheme_response_set_content_type(response, "text/plain");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(empty);
}

// Long enough for WebKit's storage writer to commit a pending change.
constexpr guint storage_flush_grace_ms = 1000;

}  // namespace

GtkShell::GtkShell(const shell::ShellContext& context, const app::Router& router,
                   LinkOpener& opener, WebViews& views, ShellOptions options)
    : context_(context), router_(router), opener_(opener), views_(views), options_(std::move(options)) {}

GtkShell::~GtkShell() {
  if (web_context_ != nullptr) g_object_unref(web_context_);
}

std::expected<void, std::string> GtkShell::run() {
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("cannot open the display");
  g_set_application_name(context_.product_name.c_str());
  web_context_ = build_web_context();
  for (const auto& window : context_.startup_windows) {
    if (auto opened = open_window(window); !opened) return opened;
  }
  // A polite request to stop (system shutdown, Ctrl+C) closes the windows the normal way.
  for (int signal_number : {SIGTERM, SIGINT}) {
    g_unix_signal_add(signal_number, +[](gpointer self) -> gboolean {
      static_cast<GtkShell*>(self)->close_all_windows();
      return G_SOURCE_CONTINUE;
    }, this);
  }
  gtk_main();
  return {};
}

bool GtkShell::focus_window(std::string_view label) {
  const OpenWindow* open = views_.find(label);
  if (open == nullptr) return false;
  gtk_window_present(GTK_WINDOW(open->window));
  return true;
}

void GtkShell::request_close(std::string_view label) {
  // Like the close button: the window gets its delete event from the loop, later.
  if (const OpenWindow* open = views_.find(label)) gtk_window_close(GTK_WINDOW(open->window));
}

std::optional<bool> GtkShell::toggle_always_on_top(std::string_view label) {
  OpenWindow* open = views_.find_mutable(label);
  if (open == nullptr) return std::nullopt;
  open->always_on_top = !open->always_on_top;
  gtk_window_set_keep_above(GTK_WINDOW(open->window), open->always_on_top);
  return open->always_on_top;
}

void GtkShell::close_all_windows() {
  std::vector<GtkWidget*> windows;
  for (const auto& open : views_.all()) windows.push_back(open.window);
  for (GtkWidget* window : windows) gtk_widget_destroy(window);
}

WebKitWebContext* GtkShell::build_web_context() {
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", options_.data_directory.c_str(), "base-cache-directory",
      options_.cache_directory.c_str(), nullptr);
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  // The page picks its first language from the browser's; give it the desktop's locale.
  std::vector<std::string_view> locale_names;
  for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) locale_names.emplace_back(*name);
  const std::string language = browser_language(locale_names);
  const gchar* languages[] = {language.c_str(), nullptr};
  webkit_web_context_set_preferred_languages(web_context, languages);

  webkit_web_context_register_uri_scheme(web_context, std::string(app_scheme).c_str(),
                                         &GtkShell::handle_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(app_scheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security,
                                                              std::string(app_scheme).c_str());

  if (options_.automation_allowed) {
    webkit_web_context_set_automation_allowed(web_context, TRUE);
    g_signal_connect(web_context, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, "quorvex-loomi");
                       webkit_application_info_set_version(info, 0, 4, 4);
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer shell) {
                                          return static_cast<GtkShell*>(shell)->on_automation_web_view();
                                        }),
                                        self);
                     }),
                     this);
  }
  return web_context;
}

WebKitWebView* GtkShell::on_automation_web_view() {
  // The driver takes over the main window's view, which was built for it.
  return automation_view_;
}

WebKitUserContentManager* GtkShell::build_content_manager() {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  for (std::string_view source : {bridge_script(), link_opener_script()}) {
    // The scripts themselves also check the page's origin; see the bridge handler below.
    const std::string guarded = fmt::format(
        "if (location.protocol === '{}:' && location.host === 'localhost') {{\n{}\n}}", app_scheme,
        source);
    WebKitUserScript* script =
        webkit_user_script_new(guarded.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }
  webkit_user_content_manager_register_script_message_handler_with_reply(
      manager, std::string(bridge_handler_name).c_str(), nullptr);
  webkit_user_content_manager_register_script_message_handler(
      manager, std::string(opener_handler_name).c_str());
  return manager;
}

std::expected<void, std::string> GtkShell::open_window(const WindowOptions& options,
                                                       std::function<void()> on_loaded) {
  if (views_.find(options.label) != nullptr) {
    return std::unexpected(fmt::format("a window labelled {} is already open", options.label));
  }
  const bool automated = options_.automation_allowed && options.label == "main";
  WebKitUserContentManager* manager = build_content_manager();
  WebKitSettings* settings = webkit_settings_new();
  if (!options_.hardware_acceleration) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                            "user-content-manager", manager, "settings", settings,
                                            "is-controlled-by-automation", automated, nullptr));
  g_object_unref(settings);
  g_object_unref(manager);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), options.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), options.width, options.height);
  if (options.min_width || options.min_height) {
    GdkGeometry geometry{};
    geometry.min_width = options.min_width.value_or(0);
    geometry.min_height = options.min_height.value_or(0);
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(GTK_WINDOW(window), options.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window), options.decorated);
  gtk_window_set_keep_above(GTK_WINDOW(window), options.always_on_top);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  auto* binding = new WindowBinding{this, options.label, view, std::move(on_loaded)};
  g_object_set_data_full(G_OBJECT(window), "loomi-binding", binding, +[](gpointer data) {
    auto* bound = static_cast<WindowBinding*>(data);
    if (bound->on_loaded) bound->on_loaded();  // closed before its page loaded: nobody waits on
    delete bound;
  });
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  const auto bridge_signal = fmt::format("script-message-with-reply-received::{}", bridge_handler_name);
  g_signal_connect(content, bridge_signal.c_str(),
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message,
                                  WebKitScriptMessageReply* reply, gpointer data) -> gboolean {
                     auto* bound = static_cast<WindowBinding*>(data);
                     bound->shell->on_bridge_call(bound->view, message, reply);
                     return TRUE;
                   }),
                   binding);
  const auto opener_signal = fmt::format("script-message-received::{}", opener_handler_name);
  g_signal_connect(content, opener_signal.c_str(),
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
                     auto* bound = static_cast<WindowBinding*>(data);
                     bound->shell->on_opener_request(bound->label, bound->view,
                                                     webkit_javascript_result_get_js_value(result));
                   }),
                   binding);
  g_signal_connect(view, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer data) -> gboolean {
                     auto* bound = static_cast<WindowBinding*>(data);
                     return bound->shell->on_decide_policy(bound->label, decision, type);
                   }),
                   binding);
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     auto* bound = static_cast<WindowBinding*>(data);
                     if (event == WEBKIT_LOAD_FINISHED && bound->on_loaded) {
                       std::exchange(bound->on_loaded, {})();
                     }
                   }),
                   binding);
  if (!options.decorated) {
    // A window without a frame is moved by dragging its page.
    gtk_widget_add_events(GTK_WIDGET(view), GDK_BUTTON_PRESS_MASK);
    g_signal_connect(view, "button-press-event",
                     G_CALLBACK(+[](GtkWidget* widget, GdkEventButton* event, gpointer) -> gboolean {
                       if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
                       gtk_window_begin_move_drag(GTK_WINDOW(gtk_widget_get_toplevel(widget)),
                                                  static_cast<gint>(event->button),
                                                  static_cast<gint>(event->x_root),
                                                  static_cast<gint>(event->y_root), event->time);
                       return TRUE;
                     }),
                     nullptr);
    // The page itself is transparent; the window behind it takes the palette's background.
    const GdkRGBA background{0.117, 0.117, 0.180, 1.0};
    webkit_web_view_set_background_color(view, &background);
  }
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
  if (automated) automation_view_ = view;
  const std::string uri = fmt::format("{}/{}", app_origin, options.page);
  webkit_web_view_load_uri(view, uri.c_str());
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
  log()->info("window {} opened with {}", options.label, uri);
  return {};
}

void GtkShell::on_bridge_call(WebKitWebView* view, JSCValue* message,
                              WebKitScriptMessageReply* reply) {
  JSCContext* js_context = jsc_value_get_context(message);
  if (!is_app_page(view_uri(view))) {
    answer_bridge_call(reply, js_context,
                       std::unexpected("the bridge serves only the application's own pages"));
    return;
  }
  OwnedText text{jsc_value_to_json(message, 0)};
  const Json call = text.text != nullptr ? Json::parse(text.text, nullptr, false) : Json();
  if (!call.is_object() || !call.contains("command") || !call["command"].is_string()) {
    answer_bridge_call(reply, js_context, std::unexpected("a bridge call needs a command name"));
    return;
  }
  const Json arguments = call.contains("args") ? call["args"] : Json::object();
  // Only the name: arguments may carry keys and tokens.
  log()->debug("bridge call {}", call["command"].get<std::string>());

  // The reply and its script context stay alive until the command has answered.
  webkit_script_message_reply_ref(reply);
  g_object_ref(js_context);
  router_.dispatch(call["command"].get<std::string>(), arguments,
                   [reply, js_context](app::CommandOutcome outcome) {
                     main_thread().post([reply, js_context, outcome = std::move(outcome)] {
                       answer_bridge_call(reply, js_context, outcome);
                       webkit_script_message_reply_unref(reply);
                       g_object_unref(js_context);
                     });
                   });
}

void GtkShell::on_opener_request(const std::string& label, WebKitWebView* view, JSCValue* message) {
  if (!window_may_use_opener(label) || !is_app_page(view_uri(view))) {
    log()->warn("window {} may not open links", label);
    return;
  }
  JSCValue* url_value = jsc_value_object_get_property(message, "url");
  OwnedText url{jsc_value_is_string(url_value) ? jsc_value_to_string(url_value) : nullptr};
  g_object_unref(url_value);
  if (url.text == nullptr) return;
  if (auto opened = opener_.open_url(url.text); !opened) {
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
  if (verdict == NavigationVerdict::open_externally && window_may_use_opener(label)) {
    if (auto opened = opener_.open_url(uri); !opened) log()->warn("cannot open a link: {}", opened.error());
  } else {
    log()->info("navigation refused in window {}", label);
  }
  return TRUE;
}

void GtkShell::on_window_destroyed(GtkWidget* window) {
  views_.remove(window);
  if (!views_.all().empty()) return;
  // WebKit writes local storage to disk a moment after a change. Quitting at once would lose a
  // change made just before the last window closed, so the process lingers briefly, windowless.
  g_timeout_add(storage_flush_grace_ms, +[](gpointer) -> gboolean {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }, nullptr);
}

void GtkShell::handle_scheme_request(WebKitURISchemeRequest* request, gpointer) {
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_app_page(uri)) {
    finish_with_status(request, 404, "Not Found");
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  const assets::EmbeddedAsset* asset = assets::find_asset(path != nullptr ? path : "");
  if (asset == nullptr) {
    finish_with_status(request, 404, "Not Found");
    return;
  }
  auto body = assets::decompress(*asset);
  if (!body) {
    log()->error("embedded file {} is damaged: {}", asset->path, body.error());
    finish_with_status(request, 500, "Internal Server Error");
    return;
  }
  auto* owned = new std::string(std::move(*body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             +[](gpointer data) { delete static_cast<std::string*>(data); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, std::string(asset->media_type).c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace loomi::platform::gtk

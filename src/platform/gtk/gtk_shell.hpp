#pragma once

// The Linux desktop shell: GTK windows holding WebKit views that show our embedded pages, the
// script bridge between those pages and the command router, and the rules for where a view may
// navigate. Everything here runs on the GTK main thread.

#include <webkit2/webkit2.h>

#include <expected>
#include <string>

#include "app/router.hpp"
#include "platform/gtk/web_views.hpp"
#include "platform/link_opener.hpp"
#include "platform/window_options.hpp"
#include "shell/shell_context.hpp"

namespace loomi::platform::gtk {

struct ShellOptions {
  std::string data_directory;   // local storage and other site data
  std::string cache_directory;
  bool automation_allowed = false;  // lets a WebDriver session drive the main window
  bool hardware_acceleration = true;
};

class GtkShell;

// What the GTK callbacks of one window need; owned by the window and freed with it.
struct WindowBinding {
  GtkShell* shell;
  std::string label;
  WebKitWebView* view;
};

class GtkShell {
 public:
  GtkShell(const shell::ShellContext& context, const app::Router& router, LinkOpener& opener,
           WebViews& views, ShellOptions options);
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;
  ~GtkShell();

  // Opens the start-up windows and runs the event loop until the last window closes.
  std::expected<void, std::string> run();

  std::expected<void, std::string> open_window(const WindowOptions& options);
  void close_all_windows();

 private:
  WebKitWebContext* build_web_context();
  WebKitUserContentManager* build_content_manager();
  void on_bridge_call(WebKitWebView* view, JSCValue* message, WebKitScriptMessageReply* reply);
  void on_opener_request(const std::string& label, WebKitWebView* view, JSCValue* message);
  bool on_decide_policy(const std::string& label, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type);
  void on_window_destroyed(GtkWidget* window);
  WebKitWebView* on_automation_web_view();

  static void handle_scheme_request(WebKitURISchemeRequest* request, gpointer self);

  const shell::ShellContext& context_;
  const app::Router& router_;
  LinkOpener& opener_;
  WebViews& views_;
  ShellOptions options_;
  WebKitWebContext* web_context_ = nullptr;
  WebKitWebView* automation_view_ = nullptr;
};

}  // namespace loomi::platform::gtk

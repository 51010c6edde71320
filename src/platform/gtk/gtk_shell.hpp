#pragma once

// The Linux desktop shell: GTK windows holding WebKit views that show our embedded pages, the
// script bridge between those pages and the command router, and the rules for where a view may
// navigate. Everything here runs on the GTK main thread.

#include <webkit2/webkit2.h>

#include <expected>
#include <functional>
#include <optional>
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
  // WebKit's composited rendering. Turning it off saves memory (see bench/startup) but leaves
  // WebKitGTK on a rarely used path: animations repaint on the CPU and WebDriver snapshots of
  // an animated page never complete. So it stays on unless the user asks otherwise.
  bool hardware_acceleration = true;
};

class GtkShell;

// What the GTK callbacks of one window need; owned by the window and freed with it.
struct WindowBinding {
  GtkShell* shell;
  std::string label;
  WebKitWebView* view;
  std::function<void()> on_loaded;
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

  // `on_loaded` runs once the window's page has finished loading (or failed to).
  std::expected<void, std::string> open_window(const WindowOptions& options,
                                               std::function<void()> on_loaded = {});
  bool focus_window(std::string_view label);
  void request_close(std::string_view label);
  std::optional<bool> toggle_always_on_top(std::string_view label);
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

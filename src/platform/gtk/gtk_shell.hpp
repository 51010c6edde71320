#pragma once

// The Linux desktop shell: GTK windows holding WebKit views that show our embedded pages. It
// implements the neutral Shell; the pieces live beside it, one concern per file: the web
// context (web_context), serving our scheme (scheme_handler), the bridge (bridge), where a view
// may go and which links leave it (navigation_policy), building a window (windows) and
// WebDriver sessions (automation). Everything but emit, dispatch_to_ui and the link opener runs
// on the GTK main thread.

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "platform/gtk/automation.hpp"
#include "platform/gtk/gio_link_opener.hpp"
#include "platform/gtk/webkit_ptr.hpp"
#include "platform/gtk/web_views.hpp"
#include "platform/gtk/window_navigation.hpp"
#include "platform/shell.hpp"

namespace loomi::platform::gtk {

struct GtkShellOptions {
  bool automation_allowed = false;  // lets a WebDriver session drive the first start-up window
  // WebKit's composited rendering. Turning it off saves memory (see bench/startup) but leaves
  // WebKitGTK on a rarely used path: animations repaint on the CPU and WebDriver snapshots of
  // an animated page never complete. So it stays on unless the user asks otherwise.
  bool hardware_acceleration = true;
  // For tests: links handed to the system are appended to this file instead of opened.
  std::optional<std::string> opener_record_file;
};

class GtkShell final : public Shell {
 public:
  explicit GtkShell(GtkShellOptions options);
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  std::expected<void, std::string> run(const ShellConfig& config, CallHandler handler) override;
  void dispatch_to_ui(std::function<void()> task) override;
  std::expected<void, std::string> emit(std::string_view event, const Json& payload) override;

  std::expected<void, std::string> open_window(const WindowOptions& options,
                                               std::function<void()> on_loaded) override;
  bool focus_window(std::string_view label) override;
  void request_close(std::string_view label) override;
  std::optional<bool> toggle_always_on_top(std::string_view label) override;

  std::expected<void, std::string> open_url(std::string_view url) override;
  std::expected<void, std::string> reveal_item(std::string_view path) override;

  // What a window's signal handlers call (connected in windows.cpp).
  void on_bridge_call(WebKitWebView* view, JSCValue* message, WebKitScriptMessageReply* reply);
  void on_opener_request(const std::string& label, WebKitWebView* view, WindowNavigation& navigation,
                         JSCValue* message);
  bool on_decide_policy(const std::string& label, WindowNavigation& navigation,
                        WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void on_window_destroyed(GtkWidget* window);

 private:
  bool may_open_links(std::string_view label) const;
  // A polite request to stop: each page is told it is being left, then the windows close.
  void leave_pages_then_close();
  void close_all_windows();

  GtkShellOptions options_;
  GioLinkOpener opener_;
  WebViews views_;
  std::vector<std::string> link_opening_windows_;
  CallHandler handler_;
  AutomationTarget automation_;
  bool closing_ = false;  // a request to stop is under way; another one adds nothing
  std::string content_policy_;  // before the web context, whose scheme handler reads it
  GObjectPtr<WebKitWebContext> web_context_;
};

}  // namespace loomi::platform::gtk

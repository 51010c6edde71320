#include "platform/gtk/gtk_shell.hpp"

#include <glib-unix.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <string_view>
#include <utility>

#include "logging/logging.hpp"
#include "platform/gtk/desktop_identity.hpp"
#include "platform/gtk/main_thread.hpp"
#include "platform/gtk/page_scripts.hpp"
#include "platform/gtk/downloads.hpp"
#include "platform/gtk/web_context.hpp"

namespace loomi::platform::gtk {

namespace {

const auto& log() {
  static const auto logger = logging::logger("quorvex_loomi::shell");
  return logger;
}

// Long enough for WebKit's storage writer to commit a pending change.
constexpr guint storage_flush_grace_ms = 1000;
// Long enough for what a page sends as it is left to reach the core, which finishes it without
// the window; short enough that a stop asked for by the system still ends in about a second.
constexpr guint page_leave_grace_ms = 250;

// What a browser tells a page that is left for good: the page writes what it still holds (a
// reply streaming, as far as it came) to the core at once. Destroying a web view tells it nothing.
constexpr std::string_view leave_page_script =
    "window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: false }));";

}  // namespace

GtkShell::GtkShell(GtkShellOptions options)
    : options_(std::move(options)), opener_(options_.opener_record_file) {}

std::expected<void, std::string> GtkShell::run(const ShellConfig& config, CallHandler handler) {
  name_the_program(config.identifier);
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("cannot open the display");
  log()->debug("GTK ready");
  g_set_application_name(config.product_name.c_str());
  // The page is dark: the controls GTK draws for it (a drop-down's list) follow.
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  present_windows_as(config.identifier);
  handler_ = std::move(handler);
  link_opening_windows_ = config.link_opening_windows;
  content_policy_ = config.content_policy;
  web_context_ = build_web_context(config.identifier, content_policy_);
  log()->debug("web context ready");
  save_downloads_to_user_folder(web_context_.get(), *this);
  if (options_.automation_allowed) {
    automation_.program_name = config.program_name;
    automation_.version = config.version;
    allow_automation(web_context_.get(), automation_);
  }
  for (const auto& window : config.startup_windows) {
    if (auto opened = open_window(window, {}); !opened) return opened;
  }
  // A polite request to stop (system shutdown, Ctrl+C) leaves the pages and closes the windows.
  for (int signal_number : {SIGTERM, SIGINT}) {
    g_unix_signal_add(signal_number, +[](gpointer self) -> gboolean {
      static_cast<GtkShell*>(self)->leave_pages_then_close();
      return G_SOURCE_CONTINUE;
    }, this);
  }
  gtk_main();
  return {};
}

void GtkShell::dispatch_to_ui(std::function<void()> task) { main_thread().post(std::move(task)); }

std::expected<void, std::string> GtkShell::emit(std::string_view event, const Json& payload) {
  // The script is built here so the emitting thread pays for the JSON, not the main loop.
  auto script = std::make_shared<const std::string>(event_dispatch_script(event, payload));
  main_thread().post([this, script] {
    for (const auto& open : views_.all()) {
      webkit_web_view_evaluate_javascript(open.view, script->c_str(),
                                          static_cast<gssize>(script->size()), nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
    }
  });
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

std::expected<void, std::string> GtkShell::open_url(std::string_view url) { return opener_.open_url(url); }

std::expected<void, std::string> GtkShell::reveal_item(std::string_view path) {
  return opener_.reveal_item(path);
}

bool GtkShell::may_open_links(std::string_view label) const {
  return std::ranges::find(link_opening_windows_, label) != link_opening_windows_.end();
}

void GtkShell::leave_pages_then_close() {
  if (closing_) return;
  closing_ = true;
  for (const auto& open : views_.all()) {
    gtk_widget_hide(open.window);
    webkit_web_view_evaluate_javascript(open.view, leave_page_script.data(),
                                        static_cast<gssize>(leave_page_script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
  g_timeout_add(page_leave_grace_ms, +[](gpointer self) -> gboolean {
    static_cast<GtkShell*>(self)->close_all_windows();
    return G_SOURCE_REMOVE;
  }, this);
}

void GtkShell::close_all_windows() {
  std::vector<GtkWidget*> windows;
  for (const auto& open : views_.all()) windows.push_back(open.window);
  for (GtkWidget* window : windows) gtk_widget_destroy(window);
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

}  // namespace loomi::platform::gtk

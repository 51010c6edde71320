#pragma once

// The desktop shell as the rest of the core sees it, on any platform: windows that show our
// pages, events to every page, work handed to the UI thread, and links handed to the operating
// system. The shell knows no command and no feature: start-up gives it the windows to open and
// one call handler that receives every bridge call. The Linux backend lives in platform/gtk; a
// macOS backend is one more folder implementing this interface.

#include <array>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "loomi/json/json.hpp"
#include "platform/event_sink.hpp"
#include "platform/window_options.hpp"

namespace loomi::platform {

// Answers one bridge call with the result or the one failure message; may be called from any
// thread, exactly once.
using CallResponder = std::function<void(std::expected<Json, std::string>)>;
// Receives a bridge call of one of our pages: the command's name and its argument object.
using CallHandler =
    std::function<void(std::string_view command, const Json& arguments, CallResponder respond)>;

// What the shell is run with; start-up builds it.
struct ShellConfig {
  std::string product_name;  // what the desktop calls the application
  std::string program_name;  // what an automation session is told
  std::string identifier;    // reverse-DNS name; names the application's data folders
  std::array<unsigned, 3> version{};  // major, minor, patch
  std::vector<WindowOptions> startup_windows;
  // The windows whose pages may hand links to the operating system; no other window may.
  std::vector<std::string> link_opening_windows;
  // The Content-Security-Policy our documents are served with (platform/content_policy.hpp).
  std::string content_policy;
};

class Shell : public EventSink {
 public:
  // Opens the start-up windows and runs the event loop until the application exits.
  virtual std::expected<void, std::string> run(const ShellConfig& config, CallHandler handler) = 0;

  // From any thread: runs `task` on the UI thread, tasks in the order they were handed over.
  virtual void dispatch_to_ui(std::function<void()> task) = 0;

  // UI thread only. `on_loaded` runs once the window's page has loaded, or the window closed
  // before it could.
  virtual std::expected<void, std::string> open_window(const WindowOptions& options,
                                                       std::function<void()> on_loaded) = 0;
  virtual bool focus_window(std::string_view label) = 0;
  // Like the close button: the window closes a moment later. No such window: nothing happens.
  virtual void request_close(std::string_view label) = 0;
  // The new setting, or nothing when no such window is open.
  virtual std::optional<bool> toggle_always_on_top(std::string_view label) = 0;

  // http, https, mailto and tel links to the default handler; files to the file manager.
  virtual std::expected<void, std::string> open_url(std::string_view url) = 0;
  virtual std::expected<void, std::string> reveal_item(std::string_view path) = 0;
};

}  // namespace loomi::platform

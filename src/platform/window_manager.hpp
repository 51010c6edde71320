#pragma once

// The windows beyond the main one, as commands see them. Window work happens on the shell's
// event loop; these operations hand it over and, where they answer something, wait for it
// without blocking a runtime thread.

#include <boost/asio/awaitable.hpp>
#include <expected>
#include <optional>
#include <string>

#include "platform/window_options.hpp"

namespace loomi::platform {

class WindowManager {
 public:
  virtual ~WindowManager() = default;

  // Opens the window and waits until its page has loaded; when a window with that label is
  // open already, focuses it and brings it forward instead.
  virtual boost::asio::awaitable<std::expected<void, std::string>> open_or_focus(
      WindowOptions options) = 0;

  // Asks the window to close and does not wait for it. No such window: nothing to do.
  virtual std::expected<void, std::string> request_close(std::string label) = 0;

  // Flips always-on-top and answers the new setting; nothing when no such window is open.
  virtual boost::asio::awaitable<std::expected<std::optional<bool>, std::string>>
  toggle_always_on_top(std::string label) = 0;
};

// Where there is no window system (the headless runner): nothing is ever open.
class NoWindows final : public WindowManager {
 public:
  boost::asio::awaitable<std::expected<void, std::string>> open_or_focus(WindowOptions options) override;
  std::expected<void, std::string> request_close(std::string label) override;
  boost::asio::awaitable<std::expected<std::optional<bool>, std::string>> toggle_always_on_top(
      std::string label) override;
};

}  // namespace loomi::platform

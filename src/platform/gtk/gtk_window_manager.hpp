#pragma once

// Window commands carried out on the GTK main loop: each request is posted there, and where an
// answer is needed the calling coroutine is resumed on its own executor when it is ready.

#include "platform/window_manager.hpp"

namespace loomi::platform::gtk {

class GtkShell;

class GtkWindowManager final : public WindowManager {
 public:
  // The shell is built after the core; until it is attached, no window is open.
  void attach(GtkShell& shell) { shell_ = &shell; }

  boost::asio::awaitable<std::expected<void, std::string>> open_or_focus(WindowOptions options) override;
  std::expected<void, std::string> request_close(std::string label) override;
  boost::asio::awaitable<std::expected<std::optional<bool>, std::string>> toggle_always_on_top(
      std::string label) override;

 private:
  GtkShell* shell_ = nullptr;
};

}  // namespace loomi::platform::gtk

#pragma once

// Window commands carried out by a Shell on its UI thread: each request is handed over, and
// where an answer is needed the calling coroutine is resumed on its own executor once it is
// ready, so no runtime thread ever waits on the UI.

#include "platform/shell.hpp"
#include "platform/window_manager.hpp"

namespace loomi::platform {

class ShellWindowManager final : public WindowManager {
 public:
  explicit ShellWindowManager(Shell& shell) : shell_(shell) {}

  boost::asio::awaitable<std::expected<void, std::string>> open_or_focus(WindowOptions options) override;
  std::expected<void, std::string> request_close(std::string label) override;
  boost::asio::awaitable<std::expected<std::optional<bool>, std::string>> toggle_always_on_top(
      std::string label) override;

 private:
  Shell& shell_;
};

}  // namespace loomi::platform

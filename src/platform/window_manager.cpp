/*
 * Answers window requests where no window can exist: opening fails with a message naming the
 * label, while closing and toggling succeed without effect.
 */
#include "platform/window_manager.hpp"

namespace loomi::platform {

boost::asio::awaitable<std::expected<void, std::string>> NoWindows::open_or_focus(WindowOptions options) {
  co_return std::unexpected("cannot open window " + options.label + ": there is no window system");
}

std::expected<void, std::string> NoWindows::request_close(std::string) { return {}; }

boost::asio::awaitable<std::expected<std::optional<bool>, std::string>> NoWindows::toggle_always_on_top(
    std::string) {
  // Success with an empty optional means that no such window is open.
  co_return std::optional<bool>{};
}

}  // namespace loomi::platform

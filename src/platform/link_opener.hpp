#pragma once

// Hands links to the operating system: http, https, mailto and tel URLs to the default handler,
// and files to the file manager. Only windows granted the opener's permission may use it.

#include <expected>
#include <string>
#include <string_view>

namespace loomi::platform {

class LinkOpener {
 public:
  virtual ~LinkOpener() = default;
  virtual std::expected<void, std::string> open_url(std::string_view url) = 0;
  virtual std::expected<void, std::string> reveal_item(std::string_view path) = 0;
};

// The windows that hold the opener's permission: the main window and no other.
bool window_may_use_opener(std::string_view window_label);

}  // namespace loomi::platform

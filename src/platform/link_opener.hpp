#pragma once

// Hands links to the operating system: http, https, mailto and tel URLs to the default handler,
// and files to the file manager. The shell decides which windows may use it.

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

}  // namespace loomi::platform

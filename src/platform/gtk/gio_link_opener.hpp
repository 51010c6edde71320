#pragma once

#include <optional>
#include <string>

#include "platform/link_opener.hpp"

namespace loomi::platform::gtk {

// Opens links with the desktop's default handlers through GIO. With a record file set (tests),
// each request is appended to that file instead of launching anything.
class GioLinkOpener final : public LinkOpener {
 public:
  explicit GioLinkOpener(std::optional<std::string> record_file = std::nullopt)
      : record_file_(std::move(record_file)) {}

  std::expected<void, std::string> open_url(std::string_view url) override;
  std::expected<void, std::string> reveal_item(std::string_view path) override;

 private:
  std::expected<void, std::string> record(std::string_view line);

  std::optional<std::string> record_file_;
};

}  // namespace loomi::platform::gtk

#include "loomi/json/bounded_parse.hpp"

#include <utility>

namespace loomi::json {

bool nesting_within(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > limit) return false;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return true;
}

std::expected<Json, std::string> parse_bounded(std::string_view text, std::size_t limit) {
  if (!nesting_within(text, limit)) {
    return std::unexpected("JSON nested deeper than " + std::to_string(limit) + " levels");
  }
  try {
    return Json::parse(text);
  } catch (const Json::exception& error) {
    // The parser ends its message with the text it stopped at ("; last read: '...'"), which may
    // be part of a secret; where it stopped is told without it.
    std::string message = error.what();
    if (const auto quoted = message.find("; last read:"); quoted != std::string::npos) {
      message.erase(quoted);
    }
    return std::unexpected(std::move(message));
  }
}

}  // namespace loomi::json

#include "unicode_whitespace.hpp"

#include <cstddef>

namespace loomi::model_api::detail {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

unsigned byte_at(std::string_view text, std::size_t index) {
  return static_cast<unsigned char>(text[index]);
}

// The length of the white-space character at the front of `text`, or 0 when it is not one. The
// text is valid UTF-8 (it comes out of the stream decoder).
std::size_t leading_white_space(std::string_view text) {
  if (text.empty()) return 0;
  const unsigned first = byte_at(text, 0);
  if (first < 0x80) return is_white_space(first) ? 1 : 0;
  if ((first & 0xE0) == 0xC0 && text.size() >= 2) {
    return is_white_space(((first & 0x1F) << 6) | (byte_at(text, 1) & 0x3F)) ? 2 : 0;
  }
  if ((first & 0xF0) == 0xE0 && text.size() >= 3) {
    const char32_t c =
        ((first & 0x0F) << 12) | ((byte_at(text, 1) & 0x3F) << 6) | (byte_at(text, 2) & 0x3F);
    return is_white_space(c) ? 3 : 0;
  }
  return 0;  // no four-byte character is white space
}

// The length of the white-space character that ends `text`, or 0.
std::size_t trailing_white_space(std::string_view text) {
  std::size_t start = text.size();
  // Step back over continuation bytes to the start of the last character (at most 3 of them).
  while (start > 0 && text.size() - start < 4) {
    --start;
    if ((byte_at(text, start) & 0xC0) != 0x80) break;
  }
  const std::string_view last = text.substr(start);
  return leading_white_space(last) == last.size() ? last.size() : 0;
}

}  // namespace

std::string_view trim_unicode_whitespace(std::string_view text) {
  // Nearly every value starts after one space and ends in a printable ASCII character.
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (!text.empty() && text.front() > ' ' && text.front() < 0x7F && text.back() > ' ' &&
      text.back() < 0x7F) {
    return text;
  }
  while (const std::size_t width = leading_white_space(text)) text.remove_prefix(width);
  while (const std::size_t width = trailing_white_space(text)) text.remove_suffix(width);
  return text;
}

}  // namespace loomi::model_api::detail

/*
 * Copies a text into a double-quoted Python literal, one code point at a time. The decoder checks
 * the bytes at the current position and gives their length and code point; the loop then escapes
 * the character, copies its bytes unchanged, or puts in a replacement for malformed bytes. Each
 * pass moves on by at least one byte, so the loop ends on any input.
 */
#include "python_literal.hpp"

#include <cstddef>
#include <cstdint>

namespace standin {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at `at` and its code point, or a length of 0 when
// the bytes there are not one (overlong forms, surrogates and values past U+10FFFF included).
struct Decoded {
  std::size_t length;
  std::uint32_t code_point;
};

Decoded decode_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {1, lead};
  std::size_t length = 0;
  std::uint32_t code_point = 0;
  std::uint32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    // The lead byte gives the length and the top bits, and smallest is the lowest code point that
    // needs this length. For C3 A9, 0xC3 & 0x1F is 3 and (3 << 6) | 0x29 is 0xE9, "é"; C1 81 gives
    // 0x41, below 0x80, and is refused further down.
    length = 2, code_point = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code_point = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code_point = lead & 0x07, smallest = 0x10000;
  } else {
    return {0, 0};
  }
  if (at + length > text.size()) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[at + i]);
    if (!is_continuation(byte)) return {0, 0};
    code_point = (code_point << 6) | (byte & 0x3F);
  }
  const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
  if (code_point < smallest || surrogate || code_point > 0x10FFFF) return {0, 0};
  return {length, code_point};
}

bool is_control(std::uint32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

}  // namespace

std::string python_string_literal(std::string_view text) {
  std::string literal = "\"";
  std::size_t at = 0;
  while (at < text.size()) {
    const Decoded decoded = decode_at(text, at);
    if (decoded.length == 0) {
      literal += replacement_character;
      // The continuation bytes after a bad byte are skipped with it, so E2 82 followed by "a"
      // gives one replacement and then the "a".
      ++at;
      while (at < text.size() && is_continuation(static_cast<unsigned char>(text[at]))) ++at;
      continue;
    }
    switch (decoded.code_point) {
      case '"': literal += "\\\""; break;
      case '\\': literal += "\\\\"; break;
      case '\n': literal += "\\n"; break;
      case '\r': literal += "\\r"; break;
      case '\t': literal += "\\t"; break;
      default:
        if (is_control(decoded.code_point)) {
          // Control code points end at 0x9F, so two hex digits are enough: 0x1B becomes \x1b. In a
          // Python string \x names a code point, not a byte, so this also holds for 0x80 to 0x9F.
          static constexpr std::string_view digits = "0123456789abcdef";
          literal += "\\x";
          literal += digits[decoded.code_point >> 4];
          literal += digits[decoded.code_point & 0xF];
        } else {
          literal += text.substr(at, decoded.length);
        }
    }
    at += decoded.length;
  }
  literal += '"';
  return literal;
}

}  // namespace standin

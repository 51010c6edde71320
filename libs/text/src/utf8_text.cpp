/*
 * Cuts and tests UTF-8 by its byte patterns, relying on the input being valid. Splitting and
 * cutting only need to tell continuation bytes from those that begin a character. is_blank goes
 * further and decodes each code point.
 */
#include "loomi/text/utf8_text.hpp"

#include <cstdint>

namespace loomi::text {

namespace {

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Characters with the Unicode White_Space property.
bool is_white_space(std::uint32_t point) {
  return (point >= 0x09 && point <= 0x0D) || point == 0x20 || point == 0x85 || point == 0xA0 ||
         point == 0x1680 || (point >= 0x2000 && point <= 0x200A) || point == 0x2028 ||
         point == 0x2029 || point == 0x202F || point == 0x205F || point == 0x3000;
}

}  // namespace

std::vector<std::string> split_into_pieces(std::string_view text, std::size_t size) {
  std::vector<std::string> pieces;
  // With 0, the first character would push an empty piece and the count would never match again,
  // leaving the rest uncut.
  if (size == 0) size = 1;
  std::size_t start = 0;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_continuation(text[i])) continue;
    // Cutting waits for the next character to begin, so the previous one is complete: "abcde" in
    // twos is cut at 2 and 4, and "e" is added after the loop.
    if (characters == size) {
      pieces.emplace_back(text.substr(start, i - start));
      start = i;
      characters = 0;
    }
    ++characters;
  }
  if (start < text.size()) pieces.emplace_back(text.substr(start));
  return pieces;
}

std::string_view prefix_at_char_boundary(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // text[end] is the first byte left out; while it is a continuation byte, the cut would split a
  // character.
  std::size_t end = max_bytes;
  while (end > 0 && is_continuation(text[end])) --end;
  return text.substr(0, end);
}

bool is_blank(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: E3 80 80 is three bytes and decodes to 0x3000, a white space
    // character.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + length > text.size()) return false;
    std::uint32_t point = length == 1   ? lead
                          : length == 2 ? lead & 0x1F
                          : length == 3 ? lead & 0x0F
                                        : lead & 0x07;
    for (std::size_t k = 1; k < length; ++k) {
      point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    if (!is_white_space(point)) return false;
    i += length;
  }
  return true;
}

}  // namespace loomi::text

/*
 * Walks the outside text one character at a time and copies, escapes or hex-dumps each.
 * first_character decodes strictly, needs_escape picks the code points that must not appear raw,
 * and append_escape writes them. Bytes that fail to decode are consumed singly, so the loop moves
 * forward on any input.
 */
#include "app/echoed_text.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <optional>

namespace loomi::app {

namespace {

struct Character {
  std::uint32_t point;
  std::size_t length;  // in bytes
};

// The character that starts `text`, or nothing when its bytes are not well-formed UTF-8
// (overlong forms and surrogates included).
std::optional<Character> first_character(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // `text` must not be empty, as the first byte is read unchecked.
  const unsigned char lead = byte(0);
  if (lead < 0x80) return Character{lead, 1};
  std::size_t length = 0;
  std::uint32_t point = 0;
  // The least code point that needs this many bytes. C0 AF decodes to 0x2F, below 0x80, and is
  // refused as overlong.
  std::uint32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, point = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, point = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, point = lead & 0x07, smallest = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    point = (point << 6) | (byte(i) & 0x3F);
  }
  if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return std::nullopt;
  return Character{point, length};
}

// Characters that move or break a line, or reorder how it reads, when shown.
bool needs_escape(std::uint32_t point) {
  return point < 0x20 || point == '\\' || (point >= 0x7F && point <= 0x9F) || point == 0x2028 ||
         point == 0x2029 || (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
}

void append_escape(std::string& shown, std::uint32_t point) {
  switch (point) {
    case '\n':
      shown += "\\n";
      return;
    case '\r':
      shown += "\\r";
      return;
    case '\t':
      shown += "\\t";
      return;
    // Doubled so that a backslash followed by "n" in the input does not look like an escaped line
    // break.
    case '\\':
      shown += "\\\\";
      return;
    default:
      shown += fmt::format("\\u{:04x}", point);
  }
}

}  // namespace

std::string echoed_text(std::string_view outside, std::size_t max_characters) {
  std::string shown;
  std::size_t characters = 0;
  while (!outside.empty()) {
    // Tested only while text remains, so input of exactly `max_characters` gets no "…". An escape
    // counts as one character however long it is written, so the result can be longer than the
    // limit.
    if (characters == max_characters) {
      shown += "…";
      break;
    }
    ++characters;
    const auto character = first_character(outside);
    if (!character) {
      // Only one byte is dropped, so decoding can pick up again at the next: a cut-off E2 82 shows
      // as \xe2\x82.
      shown += fmt::format("\\x{:02x}", static_cast<unsigned char>(outside.front()));
      outside.remove_prefix(1);
      continue;
    }
    if (needs_escape(character->point)) {
      append_escape(shown, character->point);
    } else {
      shown += outside.substr(0, character->length);
    }
    outside.remove_prefix(character->length);
  }
  return shown;
}

}  // namespace loomi::app

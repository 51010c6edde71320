/*
 * Converts UTF-8 to code points and back, and folds, compares and splits text in that form.
 * Folding, the case test and the search share one table, lower_case, so they agree on which
 * letters pair. Folding replaces one code point by one code point, so an index into folded text
 * also fits the unfolded text. Nothing is kept between calls.
 */
#include "history/folded_text.hpp"

#include <algorithm>
#include <utility>

namespace loomi::history {

namespace {

bool in(char32_t point, char32_t first, char32_t last) { return point >= first && point <= last; }
bool is_even(char32_t point) { return point % 2 == 0; }

// The lower-case partner of an upper-case letter, or the code point itself.
char32_t lower_case(char32_t point) {
  if (in(point, U'A', U'Z')) return point + 32;
  if (point < 0xC0) return point;
  // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case.
  if (in(point, 0xC0, 0xDE) && point != 0xD7) return point + 32;
  // Capitals are even here and the small letter follows: 0x0100 gives 0x0101, and 0x0101 stays.
  // 0x0130 and 0x0131, the dotted and dotless i, are left out because they are not a pair.
  if (in(point, 0x0100, 0x012F) || in(point, 0x0132, 0x0137) || in(point, 0x014A, 0x0177)) {
    return is_even(point) ? point + 1 : point;
  }
  // In these ranges the capitals are odd: 0x0139 gives 0x013A, while the even 0x013A stays.
  if (in(point, 0x0139, 0x0148) || in(point, 0x0179, 0x017E))
    return is_even(point) ? point : point + 1;
  if (point == 0x0178) return 0xFF;
  if (in(point, 0x0391, 0x03A1) || in(point, 0x03A3, 0x03AB)) return point + 32;
  if (point == 0x0386) return 0x03AC;
  if (in(point, 0x0388, 0x038A)) return point + 37;
  if (point == 0x038C) return 0x03CC;
  if (in(point, 0x038E, 0x038F)) return point + 63;
  if (in(point, 0x0400, 0x040F)) return point + 80;
  if (in(point, 0x0410, 0x042F)) return point + 32;
  if (in(point, 0x0460, 0x0481) || in(point, 0x048A, 0x04BF) || in(point, 0x04D0, 0x0527)) {
    return is_even(point) ? point + 1 : point;
  }
  if (point == 0x04C0) return 0x04CF;
  if (in(point, 0x04C1, 0x04CE)) return is_even(point) ? point : point + 1;
  if (in(point, 0x0531, 0x0556)) return point + 48;
  if (in(point, 0xFF21, 0xFF3A)) return point + 32;
  return point;
}

// The size of the code point picks one to four bytes. For 0xE9 it is two: 0xC0 | 3 gives 0xC3, and
// 0x80 | 0x29 gives 0xA9.
void append_utf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out.push_back(static_cast<char>(point));
  } else if (point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (point >> 6)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else if (point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  }
}

}  // namespace

// Expects valid UTF-8. The bytes 0xC3 0xA9 decode as (0x03 << 6) | 0x29, which is 0xE9.
std::u32string decode_utf8(std::string_view text) {
  std::u32string points;
  points.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte alone sets the length, and the mask below strips its length bits.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t point = length == 1   ? lead
                     : length == 2 ? lead & 0x1F
                     : length == 3 ? lead & 0x0F
                                   : lead & 0x07;
    // The text is valid; the bound only keeps a cut final character from reading past the end.
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    points.push_back(point);
    i += length;
  }
  return points;
}

std::string encode_utf8(std::u32string_view points) {
  std::string out;
  // A lower bound, since each code point takes at least one byte.
  out.reserve(points.size());
  for (const char32_t point : points) append_utf8(out, point);
  return out;
}

char32_t fold_case(char32_t point) { return lower_case(point); }

std::u32string fold_case(std::u32string_view points) {
  std::u32string folded(points);
  for (char32_t& point : folded) point = lower_case(point);
  return folded;
}

// True for both halves of a pair, so for 'A' and 'a' alike, and false for digits and signs.
bool has_case(char32_t point) {
  if (lower_case(point) != point) return true;
  // A lower-case letter is the partner of the code point just before it, 32 before it, ... as
  // the table above pairs them; asking the table is simpler than inverting it.
  for (const char32_t distance : {1U, 32U, 37U, 48U, 63U, 80U}) {
    // The first test keeps the unsigned subtraction from wrapping. For 'a', 97 - 32 is 65, whose
    // partner is 97 again.
    if (point >= distance && lower_case(point - distance) == point) return true;
  }
  // These small letters lie at distances the list lacks: 0x03AC is 38 past its capital, and 0xFF
  // comes before its own.
  return point == 0xFF || point == 0x03AC || point == 0x03CC || point == 0x04CF;
}

bool is_white_space(char32_t point) {
  return in(point, 0x09, 0x0D) || point == 0x20 || point == 0x85 || point == 0xA0 ||
         point == 0x1680 || in(point, 0x2000, 0x200A) || point == 0x2028 || point == 0x2029 ||
         point == 0x202F || point == 0x205F || point == 0x3000;
}

// Code points from 0x10000 up take a surrogate pair in UTF-16.
std::size_t utf16_length(char32_t point) { return point >= 0x10000 ? 2 : 1; }

std::vector<std::u32string> split_at_white_space(std::u32string_view points) {
  std::vector<std::u32string> pieces;
  std::u32string piece;
  for (const char32_t point : points) {
    if (is_white_space(point)) {
      // A run of white space ends one piece only, so no empty pieces arise; the exchange leaves
      // piece empty for the next.
      if (!piece.empty()) pieces.push_back(std::exchange(piece, {}));
    } else {
      piece.push_back(point);
    }
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

// Folds both sides during the comparison, so neither needs folding first. An empty needle matches
// at the start of a haystack that is not empty.
bool contains_ignoring_case(std::u32string_view haystack, std::u32string_view needle) {
  const auto equal = [](char32_t a, char32_t b) { return lower_case(a) == lower_case(b); };
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(), equal) !=
         haystack.end();
}

}  // namespace loomi::history

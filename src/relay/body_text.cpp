/*
 * Decodes the raw bytes of a reply body into UTF-8. decode_body asks charset_of for the declared
 * character set, then hands the bytes either to the windows-1252 decoder or to the lossy UTF-8
 * one. Neither decoder reports bad input: malformed UTF-8 is replaced in the output. No state is
 * kept between calls.
 */
#include "relay/body_text.hpp"

#include "loomi/text/ascii.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace loomi::relay {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// Writes one to four bytes, the lead byte holding the top bits and each later byte six more:
// 0x20AC becomes E2 82 AC. The point is not checked for surrogates or the 0x10FFFF limit, so
// callers must pass a valid one.
void append_code_point(std::string& out, std::uint32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

// windows-1252 differs from ISO-8859-1 only in 0x80..0x9F; the five bytes it leaves undefined
// keep their C1 code points.
constexpr std::array<std::uint16_t, 32> windows_1252_high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string decode_windows_1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could be negative and miss
    // the table range.
    const auto byte = static_cast<unsigned char>(c);
    const std::uint32_t point = (byte >= 0x80 && byte <= 0x9F) ? windows_1252_high[byte - 0x80] : byte;
    append_code_point(out, point);
  }
  return out;
}

// Well-formed sequences are copied; each maximal ill-formed part becomes one U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes) {
  // Only a byte order mark at the very start is dropped; the same three bytes later on are kept as
  // a character.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out += bytes[i++];
      continue;
    }
    std::size_t length = 0;
    // These bounds apply to the second byte only. The narrower ones keep out overlong forms (after
    // E0 and F0), surrogates (after ED) and points above U+10FFFF (after F4).
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    // A stray continuation byte, C0, C1 or F5 to FF cannot start a sequence, so it is replaced
    // alone.
    if (length == 0) {
      out += replacement_character;
      ++i;
      continue;
    }
    std::size_t taken = 1;
    while (taken < length && i + taken < bytes.size()) {
      const auto next = static_cast<unsigned char>(bytes[i + taken]);
      const unsigned char min = taken == 1 ? low : 0x80;
      const unsigned char max = taken == 1 ? high : 0xBF;
      // The byte that does not fit is left for the next round: E2 82 41 gives one U+FFFD and then
      // "A".
      if (next < min || next > max) break;
      ++taken;
    }
    if (taken == length) {
      out.append(bytes.substr(i, length));
    } else {
      out += replacement_character;
    }
    i += taken;
  }
  return out;
}

// The comparison is exact and the labels are lower case, so it relies on charset_of having
// lower-cased the value.
bool is_latin1_label(std::string_view charset) {
  static constexpr std::array<std::string_view, 13> labels = {
      "iso-8859-1", "iso8859-1", "iso_8859-1", "iso88591", "latin1",  "l1",   "cp819",
      "ibm819",     "us-ascii",  "ascii",      "windows-1252", "cp1252", "x-cp1252"};
  return std::ranges::find(labels, charset) != labels.end();
}

}  // namespace

// The first charset parameter wins: `text/html; Charset="UTF-8"` gives utf-8. An empty value gives
// an empty string, not nullopt.
std::optional<std::string> charset_of(std::string_view content_type) {
  std::size_t start = content_type.find(';');
  while (start != std::string_view::npos) {
    std::string_view rest = content_type.substr(start + 1);
    const std::size_t end = rest.find(';');
    const std::string_view parameter = text::trim_ascii_whitespace(rest.substr(0, end));
    const std::size_t equals = parameter.find('=');
    const auto name = text::trim_ascii_whitespace(parameter.substr(0, equals == std::string_view::npos ? 0 : equals));
    if (equals != std::string_view::npos && text::to_lower_ascii(name) == "charset") {
      std::string_view value = text::trim_ascii_whitespace(parameter.substr(equals + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      return text::to_lower_ascii(value);
    }
    // end counts from start + 1, so the sum is the position of the next ';' in content_type.
    start = end == std::string_view::npos ? end : start + 1 + end;
  }
  return std::nullopt;
}

std::string decode_body(std::string_view bytes, std::optional<std::string_view> content_type) {
  const auto charset = content_type ? charset_of(*content_type) : std::nullopt;
  if (charset && is_latin1_label(*charset)) return decode_windows_1252(bytes);
  return decode_utf8_lossy(bytes);
}

}  // namespace loomi::relay

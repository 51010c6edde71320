#include "text_delta_fast_path.hpp"

#include <cstdint>
#include <cstring>
#include <string>

namespace loomi::model_api::detail {
namespace {

constexpr std::string_view head = R"({"type":"content_block_delta","index":)";
constexpr std::string_view middle = R"(,"delta":{"type":"text_delta","text":")";
constexpr std::string_view tail = "}}";  // after the closing quote of the text

bool consume(std::string_view& text, std::string_view expected) {
  if (!text.starts_with(expected)) return false;
  text.remove_prefix(expected.size());
  return true;
}

// A JSON integer without sign, fraction or exponent. Nineteen digits always fit in 64 bits;
// longer numbers are left to the general path.
std::optional<std::uint64_t> read_index(std::string_view& text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0 || digits > 19 || (digits > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < digits; ++i) value = value * 10 + (text[i] - '0');
  text.remove_prefix(digits);
  return value;
}

std::optional<char32_t> read_hex4(std::string_view& text) {
  if (text.size() < 4) return std::nullopt;
  char32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = (value << 4) | digit;
  }
  text.remove_prefix(4);
  return value;
}

void append_utf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The escape after a backslash (already consumed). Lone or mismatched surrogates are refused,
// as the general parser refuses them; the general path then decides.
bool read_escape(std::string_view& text, std::string& out) {
  if (text.empty()) return false;
  const char kind = text.front();
  text.remove_prefix(1);
  switch (kind) {
    case '"': out += '"'; return true;
    case '\\': out += '\\'; return true;
    case '/': out += '/'; return true;
    case 'b': out += '\b'; return true;
    case 'f': out += '\f'; return true;
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case 'u': break;
    default: return false;
  }
  const auto first = read_hex4(text);
  if (!first) return false;
  if (*first >= 0xDC00 && *first <= 0xDFFF) return false;
  if (*first < 0xD800 || *first > 0xDBFF) {
    append_utf8(*first, out);
    return true;
  }
  if (!consume(text, "\\u")) return false;
  const auto second = read_hex4(text);
  if (!second || *second < 0xDC00 || *second > 0xDFFF) return false;
  append_utf8(0x10000 + ((*first - 0xD800) << 10) + (*second - 0xDC00), out);
  return true;
}

// The length of the well-formed UTF-8 sequence at the front of `text` that starts with a byte
// of 0x80 or more, or 0 when it is not well formed (RFC 3629: no overlong forms, no surrogates,
// nothing past U+10FFFF).
std::size_t utf8_sequence_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(0);
  std::size_t length;
  unsigned lower = 0x80;
  unsigned upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  if (byte(1) < lower || byte(1) > upper) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// Whether any of these eight bytes needs a closer look inside a string: a quote, a backslash, a
// control character or a byte of 0x80 or more.
bool any_special_byte(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t high_bits = 0x8080808080808080ULL;
  const auto has_zero_byte = [&](std::uint64_t v) { return ((v - ones) & ~v & high_bits) != 0; };
  return (word & high_bits) != 0 || ((word - ones * 0x20) & high_bits) != 0 ||
         has_zero_byte(word ^ (ones * '"')) || has_zero_byte(word ^ (ones * '\\'));
}

// The body of a JSON string up to and including its closing quote.
std::optional<std::string> read_string(std::string_view& text) {
  std::string out;
  out.reserve(text.size());  // the text is nearly all that is left, however long
  std::size_t run = 0;  // plain bytes not yet copied to `out`
  while (run < text.size()) {
    // Plain text, eight bytes at a time.
    while (run + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + run, 8);
      if (any_special_byte(word)) break;
      run += 8;
    }
    if (run == text.size()) break;
    const unsigned char c = static_cast<unsigned char>(text[run]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++run;
      continue;
    }
    if (c >= 0x80) {
      const std::size_t length = utf8_sequence_length(text.substr(run));
      if (length == 0) return std::nullopt;
      run += length;
      continue;
    }
    out.append(text.data(), run);
    text.remove_prefix(run);
    run = 0;
    if (c == '"') {
      text.remove_prefix(1);
      return out;
    }
    if (c != '\\') return std::nullopt;  // a raw control character
    text.remove_prefix(1);
    if (!read_escape(text, out)) return std::nullopt;
  }
  return std::nullopt;  // no closing quote
}

}  // namespace

std::optional<StreamEvent> read_plain_text_delta(std::string_view data) {
  if (!consume(data, head)) return std::nullopt;
  const auto index = read_index(data);
  if (!index || !consume(data, middle)) return std::nullopt;
  auto text = read_string(data);
  if (!text || !consume(data, tail)) return std::nullopt;
  // White space after the value is no part of it, for the general parser too.
  if (data.find_first_not_of(" \t\n\r") != std::string_view::npos) return std::nullopt;
  return StreamEvent{StreamEvent::ContentBlockDelta{
      *index, ContentDelta{ContentDelta::TextDelta{std::move(*text)}}}};
}

}  // namespace loomi::model_api::detail

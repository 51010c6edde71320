#include "text_delta_fast_path.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "utf8.hpp"

namespace loomi::model_api::detail {
namespace {

constexpr char head[] = R"({"type":"content_block_delta","index":)";
constexpr char middle[] = R"(,"delta":{"type":"text_delta","text":")";
constexpr char tail[] = "}}";  // after the closing quote of the text

// The length is known when compiling, so the comparison is a few word compares, not a call.
template <std::size_t size>
bool consume(std::string_view& text, const char (&expected)[size]) {
  constexpr std::size_t length = size - 1;  // without the terminating NUL
  if (text.size() < length || std::memcmp(text.data(), expected, length) != 0) return false;
  text.remove_prefix(length);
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

// Eight bytes of text as one number, the first byte in the lowest bits.
std::uint64_t load_word(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, 8);
  if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
  return word;
}

// A mask whose lowest set bit falls in the first of these eight bytes that needs a closer look
// inside a string: a quote, a backslash, a control character or a byte of 0x80 or more. Zero
// when all eight are plain. (The tests for a byte below a bound or equal to a value can flag a
// byte after a true one by mistake, never one before it.)
std::uint64_t special_bytes(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t high_bits = 0x8080808080808080ULL;
  const auto zero_bytes = [](std::uint64_t v) { return (v - ones) & ~v & high_bits; };
  return (word & high_bits) | ((word - ones * 0x20) & ~word & high_bits) |
         zero_bytes(word ^ (ones * '"')) | zero_bytes(word ^ (ones * '\\'));
}

bool is_plain(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
}

// How many bytes at the front of `text` are plain (see special_bytes).
std::size_t plain_prefix_length(std::string_view text) {
  std::size_t length = 0;
  for (; length + 8 <= text.size(); length += 8) {
    if (const std::uint64_t mask = special_bytes(load_word(text.data() + length))) {
      return length + std::countr_zero(mask) / 8;
    }
  }
  while (length < text.size() && is_plain(text[length])) ++length;
  return length;
}

// Appends the body of a JSON string, up to its closing quote, to `out` and consumes it with the
// quote; false when it is not a well-formed string.
bool read_string(std::string_view& text, std::string& out) {
  // A long text is copied a piece at a time, each right after it was looked at and while it is
  // still in the cache.
  constexpr std::size_t copy_every = 64 * 1024;
  std::size_t run = 0;  // plain bytes not yet copied to `out`
  while (true) {
    run += plain_prefix_length(text.substr(run, copy_every));
    if (run >= copy_every) {
      out.append(text.data(), run);
      text.remove_prefix(run);
      run = 0;
      continue;
    }
    if (run == text.size()) return false;  // no closing quote
    const unsigned char c = static_cast<unsigned char>(text[run]);
    if (c >= 0x80) {
      const std::size_t length = utf8_sequence_length(text.substr(run));
      if (length == 0) return false;
      run += length;
      continue;
    }
    out.append(text.data(), run);
    text.remove_prefix(run);
    run = 0;
    if (c == '"') {
      text.remove_prefix(1);
      return true;
    }
    if (c != '\\') return false;  // a raw control character
    text.remove_prefix(1);
    if (!read_escape(text, out)) return false;
  }
}

}  // namespace

bool read_plain_text_delta(std::string_view data, std::uint64_t& index, std::string& text) {
  if (!consume(data, head)) return false;
  const auto read_index_value = read_index(data);
  if (!read_index_value || !consume(data, middle)) return false;
  index = *read_index_value;
  // What is left is the text, its closing quote and the tail: room for the text at once (an
  // escape only shortens it), and no growing copies of a long one.
  constexpr std::size_t after_text = 1 + sizeof(tail) - 1;
  if (data.size() > after_text) text.reserve(text.size() + data.size() - after_text);
  if (!read_string(data, text) || !consume(data, tail)) return false;
  // White space after the value is no part of it, for the general parser too.
  return data.find_first_not_of(" \t\n\r") == std::string_view::npos;
}

std::optional<StreamEvent> read_plain_text_delta(std::string_view data) {
  StreamEvent::ContentBlockDelta delta{0, ContentDelta{ContentDelta::TextDelta{}}};
  auto& text = std::get<ContentDelta::TextDelta>(delta.delta.value).text;
  if (!read_plain_text_delta(data, delta.index, text)) return std::nullopt;
  return StreamEvent{std::move(delta)};
}

}  // namespace loomi::model_api::detail

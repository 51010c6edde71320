#pragma once

// Nearly all of an event stream is ASCII, which needs no decoding; finding where it stops is
// the first step of both the stream decoder and the line splitter.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace loomi::model_api::detail {

// How many bytes from the front of `bytes` are below 0x80, looking at 32 bytes at a time while
// they are all ASCII, then eight.
inline std::size_t ascii_prefix_length(std::string_view bytes) {
  constexpr std::uint64_t high_bits = 0x8080808080808080ULL;
  std::size_t length = 0;
  const auto word_at = [&](std::size_t at) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    return word;
  };
  while (length + 32 <= bytes.size()) {
    const std::uint64_t any = word_at(length) | word_at(length + 8) | word_at(length + 16) |
                              word_at(length + 24);
    if ((any & high_bits) != 0) break;
    length += 32;
  }
  while (length + 8 <= bytes.size() && (word_at(length) & high_bits) == 0) length += 8;
  while (length < bytes.size() && static_cast<unsigned char>(bytes[length]) < 0x80) ++length;
  return length;
}

}  // namespace loomi::model_api::detail

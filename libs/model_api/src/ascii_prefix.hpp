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
  while (length + 32 <= bytes.size()) {
    std::uint64_t words[4];
    std::memcpy(words, bytes.data() + length, 32);
    if (((words[0] | words[1] | words[2] | words[3]) & high_bits) != 0) break;
    length += 32;
  }
  while (length + 8 <= bytes.size()) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + length, 8);
    if ((word & high_bits) != 0) break;
    length += 8;
  }
  while (length < bytes.size() && static_cast<unsigned char>(bytes[length]) < 0x80) ++length;
  return length;
}

}  // namespace loomi::model_api::detail

/*
 * Turns raw bytes into padded base64 text and puts the media type before it, so that the result
 * stands as a complete data: address.
 */
#include "remote_images/data_url.hpp"

#include <cstdint>

namespace loomi::remote_images {

namespace {

// Goes through unsigned char because plain char may be signed: byte 0xff would then widen to
// 0xffffffff and overwrite its neighbours in the group.
std::uint32_t octet(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

}  // namespace

std::string base64(std::string_view bytes) {
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
  encoded.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    const std::uint32_t group =
        (octet(bytes, at) << 16) | (octet(bytes, at + 1) << 8) | octet(bytes, at + 2);
    for (int shift = 18; shift >= 0; shift -= 6) encoded += alphabet[(group >> shift) & 0x3f];
  }
  // One or two bytes left: their sextets, then "=" for each missing byte.
  const std::size_t left = bytes.size() - at;
  if (left > 0) {
    // One byte left, "M" (0x4d), makes group 0x4d0000 with sextets 19 and 16, hence "TQ==".
    const std::uint32_t group =
        (octet(bytes, at) << 16) | (left == 2 ? octet(bytes, at + 1) << 8 : 0);
    encoded += alphabet[(group >> 18) & 0x3f];
    encoded += alphabet[(group >> 12) & 0x3f];
    encoded += left == 2 ? alphabet[(group >> 6) & 0x3f] : '=';
    encoded += '=';
  }
  return encoded;
}

std::string data_url(std::string_view media_type, std::string_view bytes) {
  return "data:" + std::string(media_type) + ";base64," + base64(bytes);
}

}  // namespace loomi::remote_images

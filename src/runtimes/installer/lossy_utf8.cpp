#include "runtimes/installer/lossy_utf8.hpp"

namespace loomi::runtimes::installer {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

struct Lead {
  std::size_t length;  // 0: this byte begins no character
  // The range the second byte must fall in; it rules out overlong forms, surrogates and values
  // past U+10FFFF. Later bytes are always 0x80..0xBF.
  unsigned char second_low;
  unsigned char second_high;
};

Lead lead_of(unsigned char byte) {
  if (byte < 0x80) return {1, 0, 0};
  if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

std::string decode_lossy_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const Lead lead = lead_of(static_cast<unsigned char>(bytes[i]));
    if (lead.length == 0) {
      text += replacement;
      ++i;
      continue;
    }
    // How many bytes of the character are well-formed so far.
    std::size_t good = 1;
    while (good < lead.length && i + good < bytes.size()) {
      const auto next = static_cast<unsigned char>(bytes[i + good]);
      const unsigned char low = good == 1 ? lead.second_low : 0x80;
      const unsigned char high = good == 1 ? lead.second_high : 0xBF;
      if (next < low || next > high) break;
      ++good;
    }
    if (good == lead.length) {
      text.append(bytes.substr(i, good));
    } else {
      text += replacement;
    }
    i += good;
  }
  return text;
}

}  // namespace loomi::runtimes::installer

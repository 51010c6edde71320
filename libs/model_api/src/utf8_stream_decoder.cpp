#include "loomi/model_api/utf8_stream_decoder.hpp"

#include "ascii_prefix.hpp"
#include "utf8.hpp"

namespace loomi::model_api {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

}  // namespace

void Utf8StreamDecoder::reset() {
  code_point_ = 0;
  bytes_needed_ = 0;
  bytes_seen_ = 0;
  lower_boundary_ = 0x80;
  upper_boundary_ = 0xBF;
}

void Utf8StreamDecoder::start_sequence(unsigned byte, std::string& out) {
  if (byte < 0x80) {
    out += static_cast<char>(byte);
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    bytes_needed_ = 1;
    code_point_ = byte & 0x1F;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    // Overlong forms (E0 80..9F) and surrogates (ED A0..BF) are cut off by the boundaries.
    if (byte == 0xE0) lower_boundary_ = 0xA0;
    if (byte == 0xED) upper_boundary_ = 0x9F;
    bytes_needed_ = 2;
    code_point_ = byte & 0x0F;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    // Overlong forms (F0 80..8F) and values past U+10FFFF (F4 90..) likewise.
    if (byte == 0xF0) lower_boundary_ = 0x90;
    if (byte == 0xF4) upper_boundary_ = 0x8F;
    bytes_needed_ = 3;
    code_point_ = byte & 0x07;
  } else {
    out += replacement_character;
  }
}

void Utf8StreamDecoder::decode(std::string_view bytes, std::string& out) {
  out.reserve(out.size() + bytes.size());
  std::size_t position = 0;
  while (position < bytes.size()) {
    if (bytes_needed_ == 0) {
      // Between characters a run of ASCII bytes is its own text, copied in one go.
      const std::size_t run = detail::ascii_prefix_length(bytes.substr(position));
      out.append(bytes.data() + position, run);
      position += run;
      if (position == bytes.size()) break;
    }
    const unsigned byte = static_cast<unsigned char>(bytes[position++]);
    if (bytes_needed_ == 0) {
      start_sequence(byte, out);
      continue;
    }
    if (byte < lower_boundary_ || byte > upper_boundary_) {
      // The sequence broke off: it becomes one U+FFFD, and this byte starts afresh.
      reset();
      out += replacement_character;
      start_sequence(byte, out);
      continue;
    }
    lower_boundary_ = 0x80;
    upper_boundary_ = 0xBF;
    code_point_ = (code_point_ << 6) | (byte & 0x3F);
    if (++bytes_seen_ == bytes_needed_) {
      detail::append_utf8(code_point_, out);
      reset();
    }
  }
}

}  // namespace loomi::model_api

#pragma once

// Decodes a body that arrives in pieces as one continuous UTF-8 stream: a character whose bytes
// are split between two pieces comes out whole once its last byte arrives, and each maximal
// invalid sequence becomes one U+FFFD (the replacement rule of the WHATWG Encoding standard, as
// browsers decode an event stream).

#include <cstdint>
#include <string>
#include <string_view>

namespace loomi::model_api {

class Utf8StreamDecoder {
 public:
  // Appends the text decoded from `bytes` to `out`; the bytes of a character not yet complete
  // are held back for the next call.
  void decode(std::string_view bytes, std::string& out);

  // Whether no character is half read, so that an ASCII byte fed next stands for itself.
  bool between_characters() const { return bytes_needed_ == 0; }

 private:
  void start_sequence(unsigned byte, std::string& out);
  void reset();

  char32_t code_point_ = 0;
  int bytes_needed_ = 0;
  int bytes_seen_ = 0;
  unsigned lower_boundary_ = 0x80;
  unsigned upper_boundary_ = 0xBF;
};

}  // namespace loomi::model_api

// Decoding a body as one UTF-8 stream, whatever the piece boundaries.

#include "loomi/model_api/utf8_stream_decoder.hpp"

#include <gtest/gtest.h>

#include <string>

namespace loomi::model_api {
namespace {

// Checks that decoded text depends on the bytes of a body and not on where the body was cut. A
// table pairs valid and ill-formed byte strings with the expected text, and decoded_in_two feeds
// them through one decoder at every split point. A second test reads the output between calls, to
// show that an unfinished character is held back.
const std::string fffd = "\xEF\xBF\xBD";

// Both calls share one decoder, so bytes kept from the first piece can join the second. Nothing
// flushes it afterwards, so a case must not end in the middle of a character.
std::string decoded_in_two(std::string_view bytes, std::size_t split) {
  Utf8StreamDecoder decoder;
  std::string out;
  decoder.decode(bytes.substr(0, split), out);
  decoder.decode(bytes.substr(split), out);
  return out;
}

TEST(Utf8StreamDecoder, GivesTheSameTextAtEverySplitPoint) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"plain ascii", "plain ascii"},
      {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      // Each maximal ill-formed part becomes one replacement character.
      {"a\xFF"
       "b",
       "a" + fffd + "b"},
      {"\xC3(", fffd + "("},
      {"\xE2\x82"
       "a",
       fffd + "a"},
      {"\xF0\x9F\x98"
       "\xC3\xA9",
       fffd + "\xC3\xA9"},
      {"\xC0\xAF", fffd + fffd},                        // overlong
      {"\xED\xA0\x80", fffd + fffd + fffd},             // a surrogate
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // past U+10FFFF
      {"\x80\x80", fffd + fffd},                        // lone continuation bytes
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    // Both ends are included: split 0 makes the first piece empty, split size the second.
    for (std::size_t split = 0; split <= c.bytes.size(); ++split) {
      EXPECT_EQ(decoded_in_two(c.bytes, split), c.text) << "split at " << split;
    }
  }
}

TEST(Utf8StreamDecoder, HoldsBackACharacterUntilItsLastByteArrives) {
  Utf8StreamDecoder decoder;
  std::string out;
  decoder.decode("x\xF0\x9F", out);
  EXPECT_EQ(out, "x");
  decoder.decode("\x98", out);
  EXPECT_EQ(out, "x");
  decoder.decode("\x80y", out);
  EXPECT_EQ(out, "x\xF0\x9F\x98\x80y");
}

}  // namespace
}  // namespace loomi::model_api

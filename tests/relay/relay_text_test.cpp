// Text handling of the relay client: cutting replies into character pieces, the byte-limited
// excerpt of a bad body, blank prompts, and decoding bodies by their character set.

#include <gtest/gtest.h>

#include "loomi/text/utf8_text.hpp"
#include "relay/body_text.hpp"

namespace loomi::relay {
namespace {

using text::is_blank;
using text::prefix_at_char_boundary;
using text::split_into_pieces;

// Counts Unicode scalar values of valid UTF-8.
std::size_t scalars(std::string_view text) {
  std::size_t count = 0;
  // A UTF-8 continuation byte has the form 10xxxxxx, so masking with 0xC0 gives 0x80; every other
  // byte starts a character and adds one. "é" is C3 A9: C3 counts, A9 does not, which makes 1.
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

std::string repeat(std::string_view unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// The limit of 60 counts characters, not bytes: the first piece is 61 bytes long and the second
// 65.
TEST(ReplyPieces, MultiByteCharactersAtTheCutsStayWhole) {
  // 130 characters; the 60th, 61st, 120th and 121st are two-, three- and four-byte characters.
  const std::string text = repeat("a", 59) + "é" + "€" + repeat("b", 58) + "😀" + "ж" + repeat("c", 9);
  // Checks the test's own data first, since the expected cuts hold only for this length.
  ASSERT_EQ(scalars(text), 130U);
  const auto pieces = split_into_pieces(text, 60);
  ASSERT_EQ(pieces.size(), 3U);
  EXPECT_EQ(pieces[0], repeat("a", 59) + "é");
  EXPECT_EQ(pieces[1], "€" + repeat("b", 58) + "😀");
  EXPECT_EQ(pieces[2], "ж" + repeat("c", 9));
}

// Empty text gives no pieces rather than one empty piece, and an exact multiple such as 120 leaves
// no empty piece at the end.
TEST(ReplyPieces, SizesOfTheLastPiece) {
  struct Case {
    std::size_t characters;
    std::vector<std::size_t> sizes;
  };
  for (const Case& c : std::vector<Case>{{0, {}}, {1, {1}}, {60, {60}}, {61, {60, 1}}, {120, {60, 60}}}) {
    SCOPED_TRACE(c.characters);
    // "ü" takes two bytes, so a split that counted bytes would give 30 characters per piece and
    // fail.
    const std::string text = repeat("ü", c.characters);
    std::vector<std::size_t> sizes;
    std::string joined;
    for (const auto& piece : split_into_pieces(text, 60)) {
      sizes.push_back(scalars(piece));
      joined += piece;
    }
    EXPECT_EQ(sizes, c.sizes);
    // Joining the pieces must restore the text, which shows that nothing is lost, repeated or
    // reordered at a cut.
    EXPECT_EQ(joined, text);
  }
}

// The limit is in bytes, but a character that would cross it is dropped whole, so the result can
// be up to three bytes shorter than 500. Text below the limit comes back in full.
TEST(BodyExcerpt, CutsBackToACharacterBoundaryAtOrBeforeTheLimit) {
  struct Case {
    std::string text;
    std::size_t expected_bytes;
  };
  const std::vector<Case> cases = {
      {repeat("x", 499) + "é" + "tail", 499},      // two-byte character over bytes 499..500
      {repeat("x", 498) + "€" + "tail", 498},      // three-byte character over bytes 498..500
      {repeat("x", 497) + "😀" + "tail", 497},      // four-byte character over bytes 497..500
      {repeat("x", 498) + "é" + "tail", 500},      // character ends exactly at byte 500
      {repeat("x", 600), 500},
      {"short ☃", std::string("short ☃").size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size());
    const auto excerpt = prefix_at_char_boundary(c.text, 500);
    EXPECT_EQ(excerpt, std::string_view(c.text).substr(0, c.expected_bytes));
  }
}

// Unicode spaces such as U+00A0, U+3000 and U+0085 count as white space, and so does the empty
// string. The zero-width space U+200B does not, and one visible character among spaces is enough
// to make the text non-blank.
TEST(BlankPrompt, OnlyWhiteSpaceIsBlank) {
  for (const char* blank : {"", " ", "\t\n\r\v\f", "\u00a0\u2003\u3000\u2028 ", "\u0085"}) {
    EXPECT_TRUE(is_blank(blank)) << blank;
  }
  for (const char* text : {"a", "  x  ", "\u200b", "\u00a0.\u00a0", "é"}) {
    EXPECT_FALSE(is_blank(text)) << text;
  }
}

// The parameter name matches in any case, and the value is returned in lower case without quotes
// or outer spaces. A missing parameter gives no value, whereas "charset=" gives an empty one.
TEST(BodyCharset, ReadFromTheContentType) {
  struct Case {
    const char* content_type;
    std::optional<std::string> charset;
  };
  for (const Case& c : std::vector<Case>{
           {"application/json", std::nullopt},
           {"application/json; charset=utf-8", "utf-8"},
           {"text/plain;Charset=\"ISO-8859-1\"", "iso-8859-1"},
           {"text/plain; format=flowed; charset = Windows-1252 ", "windows-1252"},
           {"text/plain; charset=", ""},
       }) {
    SCOPED_TRACE(c.content_type);
    EXPECT_EQ(charset_of(c.content_type), c.charset);
  }
}

// UTF-8 applies when there is no content type, no charset or an unknown one. Invalid input never
// fails: the broken bytes become U+FFFD and decoding goes on.
TEST(BodyCharset, DecodesToUtf8) {
  struct Case {
    std::optional<std::string> content_type;
    std::string bytes;
    std::string text;
  };
  // A leading byte order mark is removed. The cut-off sequence E2 82 becomes one U+FFFD, while the
  // five bytes of the overlong and surrogate forms become one each. In windows-1252, 0x80 is the
  // euro sign, and the unassigned 0x81 maps to U+0081.
  const std::vector<Case> cases = {
      {std::nullopt, "caf\xC3\xA9", "café"},
      {"application/json", "\xEF\xBB\xBF{}", "{}"},
      {"application/json", "a\xE9z", "a\uFFFDz"},                      // a Latin-1 byte in UTF-8
      {"application/json", "a\xE2\x82z", "a\uFFFDz"},                  // truncated sequence
      {"application/json", "\xC0\xAF\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},  // overlong, surrogate
      {"application/json", "\xF0\x9F\x98\x80", "😀"},
      {"text/plain; charset=ISO-8859-1", "caf\xE9 \xA9", "café ©"},
      {"text/plain; charset=latin1", "\xFF", "ÿ"},
      {"text/plain; charset=windows-1252", "\x80\x96\x93\x81", "€–\u201C\u0081"},
      {"text/plain; charset=koi8-unknown", "caf\xC3\xA9\xFF", "café\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content_type.value_or("(none)") + " / " + c.text);
    // The view points into the row's own string, which outlives the call; a row without a content
    // type passes no value rather than an empty string.
    std::optional<std::string_view> content_type;
    if (c.content_type) content_type = *c.content_type;
    EXPECT_EQ(decode_body(c.bytes, content_type), c.text);
  }
}

}  // namespace
}  // namespace loomi::relay

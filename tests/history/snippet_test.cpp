// The snippet a hit shows and its marks: the marks point at the matched text in UTF-16 code
// units (what the page's strings count), also after characters that take two of them; cut ends
// get "…"; runs of white space read as one space.

#include "history/snippet.hpp"

#include <gmock/gmock.h>

#include "history/folded_text.hpp"

namespace loomi::history {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

std::u16string utf16(std::string_view text) {
  std::u16string units;
  for (const char32_t point : decode_utf8(text)) {
    if (point >= 0x10000) {
      units.push_back(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(point));
    }
  }
  return units;
}

// The text a mark covers, cut as the page will cut it: by UTF-16 units.
std::u16string marked(const Snippet& snippet, std::size_t index) {
  const auto [start, end] = snippet.marks.at(index);
  return utf16(snippet.text).substr(start, end - start);
}

std::optional<Snippet> snippet_of(std::string_view query, std::string_view text) {
  return TermMatcher(split_search_terms(query)).snippet(text);
}

TEST(Snippet, MarksCountUtf16UnitsAfterEmojiAndCjk) {
  const auto snippet = snippet_of("needle", "😀 日本 🎉 find the NEEDLE here");
  ASSERT_TRUE(snippet);
  EXPECT_EQ(snippet->text, "😀 日本 🎉 find the NEEDLE here");
  // 😀 (2) space (1) 日本 (2) space (1) 🎉 (2) " find the " (10)
  EXPECT_THAT(snippet->marks, ElementsAre(Pair(18U, 24U)));
  EXPECT_EQ(marked(*snippet, 0), u"NEEDLE");
}

TEST(Snippet, EveryMatchOfEveryTermShownIsMarkedAndOverlapsMerge) {
  const auto snippet = snippet_of("ab bc x", "xabc abab x");
  ASSERT_TRUE(snippet);
  // "abc" is one mark (ab and bc overlap), then ab twice, then x at both ends.
  EXPECT_THAT(snippet->marks,
              ElementsAre(Pair(0U, 1U), Pair(1U, 4U), Pair(5U, 7U), Pair(7U, 9U), Pair(10U, 11U)));
}

TEST(Snippet, CutEndsGetAnEllipsisAndWhiteSpaceRunsReadAsOneSpace) {
  std::string text;
  for (int word = 0; word < 60; ++word) text += "word" + std::to_string(word) + " \n\t ";
  text += "target";
  for (int word = 60; word < 120; ++word) text += "\n\nword" + std::to_string(word);
  const auto snippet = snippet_of("target", text);
  ASSERT_TRUE(snippet);
  EXPECT_TRUE(snippet->text.starts_with("…")) << snippet->text;
  EXPECT_TRUE(snippet->text.ends_with("…")) << snippet->text;
  EXPECT_EQ(snippet->text.find('\n'), std::string::npos);
  EXPECT_EQ(snippet->text.find("  "), std::string::npos);
  // About 160 characters, cut between words: some before the match, more after it.
  EXPECT_NE(snippet->text.find("word57 word58 word59 target word60"), std::string::npos)
      << snippet->text;
  EXPECT_NE(snippet->text.find("word70"), std::string::npos) << snippet->text;
  const std::size_t length = utf16(snippet->text).size();
  EXPECT_LE(length, 162U);
  EXPECT_GE(length, 130U);
  EXPECT_TRUE(snippet->text.starts_with("…word")) << snippet->text;
  ASSERT_EQ(snippet->marks.size(), 1U);
  EXPECT_EQ(marked(*snippet, 0), u"target");
}

TEST(Snippet, ShortTextIsShownWholeWithoutEllipsis) {
  const auto snippet = snippet_of("b", "  a\nb  ");
  ASSERT_TRUE(snippet);
  EXPECT_EQ(snippet->text, "a b");
  EXPECT_THAT(snippet->marks, ElementsAre(Pair(2U, 3U)));
}

TEST(Snippet, NeverCutsInsideACharacter) {
  // Three-byte characters only: a cut by bytes would leave a broken one at either end.
  std::string text;
  for (int index = 0; index < 200; ++index) text += "語";
  text += "鍵";
  for (int index = 0; index < 200; ++index) text += "語";
  const auto snippet = snippet_of("鍵", text);
  ASSERT_TRUE(snippet);
  const std::string inner =
      snippet->text.substr(3, snippet->text.size() - 6);  // between the two "…"
  ASSERT_EQ(inner.size() % 3, 0U);
  for (std::size_t i = 0; i < inner.size(); i += 3)
    EXPECT_TRUE(inner.substr(i, 3) == "語" || inner.substr(i, 3) == "鍵");
  EXPECT_EQ(marked(*snippet, 0), u"鍵");
}

TEST(Snippet, ATextLackingATermGivesNone) {
  EXPECT_FALSE(snippet_of("alpha beta", "only alpha here"));
  EXPECT_TRUE(snippet_of("alpha beta", "beta then ALPHA"));
}

TEST(Snippet, AMatchLongerThanTheSnippetIsMarkedToItsEnd) {
  const std::string long_term(500, 'q');
  const auto snippet = snippet_of(long_term, "start " + long_term + " end");
  ASSERT_TRUE(snippet);
  ASSERT_EQ(snippet->marks.size(), 1U);
  EXPECT_TRUE(snippet->text.ends_with("…"));
  // The mark runs up to the "…" that ends the snippet.
  EXPECT_EQ(snippet->marks.front().second, utf16(snippet->text).size() - 1);
}

}  // namespace
}  // namespace loomi::history

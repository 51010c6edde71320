// How an installer's raw output becomes lines of text: line ends, bytes that are not UTF-8, and
// lines too long to hold whole. Pieces are cut at a small size here so each cut can be seen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtimes/installer/line_splitter.hpp"
#include "runtimes/installer/lossy_utf8.hpp"

namespace loomi::runtimes::installer {
namespace {

// U+FFFD, the replacement character, in its three UTF-8 bytes. Adding it into an expected string
// once per replacement makes the number of replacements part of the check.
const std::string fffd = "\xEF\xBF\xBD";

// A sequence that starts well and is then cut off counts as one stretch, so E2 80 before "x" gives
// one mark. A byte that cannot continue what came before starts a stretch of its own: A0 may not
// follow ED, so the three surrogate bytes give three marks.
TEST(DecodeLossyUtf8, ReplacesEachBrokenStretchOnce) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string text;
  };
  // "a\x80" and "b" are separate literals because a hex escape takes every hex digit after it, and
  // "b" is one.
  const std::vector<Case> cases = {
      {"ascii", "plain", "plain"},
      {"valid multi-byte", "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x90\xB3", "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x90\xB3"},
      {"latin-1 byte", "caf\xE9!", "caf" + fffd + "!"},
      {"lone continuation", "a\x80" "b", "a" + fffd + "b"},
      {"cut-off sequence then ascii", "\xE2\x80" "x", fffd + "x"},
      {"cut-off at the end", "ok\xF0\x9F\x90", "ok" + fffd},
      {"overlong slash", "\xC0\xAF", fffd + fffd},
      {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
      {"past U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {"never a lead", "\xFF\xFE", fffd + fffd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode_lossy_utf8(c.bytes), c.text);
  }
}

// Each chunk plays one read. Only `finish` can tell the splitter that a line without a line feed
// is over.
std::vector<std::string> split(const std::vector<std::string>& chunks, std::size_t piece_bytes) {
  std::vector<std::string> lines;
  LineSplitter splitter([&](std::string line) { lines.push_back(std::move(line)); }, piece_bytes);
  for (const std::string& chunk : chunks) splitter.feed(chunk);
  splitter.finish();
  return lines;
}

TEST(LineSplitter, CutsLinesAndLongLinesAsTheyArrive) {
  struct Case {
    std::string name;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
  };
  // With pieces of 8 bytes, the two-byte character after "1234567" would fill bytes 8 and 9, so
  // the cut moves back to 7 and the character opens the next piece.
  const std::vector<Case> cases = {
      {"line feeds", {"a\nb\n"}, {"a", "b"}},
      {"carriage return before the line feed", {"a\r\nb\r\n"}, {"a", "b"}},
      {"only one carriage return goes", {"a\r\r\n"}, {"a\r"}},
      {"carriage return elsewhere stays", {"a\rb\n"}, {"a\rb"}},
      {"empty lines count", {"\n\nx\n"}, {"", "", "x"}},
      {"last line without a line feed", {"a\nlast"}, {"a", "last"}},
      {"line ends split across reads", {"ab", "c\r", "\nd"}, {"abc", "d"}},
      {"nothing at all", {}, {}},
      {"exactly one piece", {"12345678\n"}, {"12345678"}},
      {"one byte over", {"123456789\n"}, {"12345678", "9"}},
      {"long unended line", {"1234567812345678123"}, {"12345678", "12345678", "123"}},
      {"long line over many reads", {"12345", "67812", "345678", "9\n"}, {"12345678", "12345678", "9"}},
      {"a piece never splits a character", {"1234567\xC3\xA9xy\n"}, {"1234567", "\xC3\xA9xy"}},
      {"nor a four-byte one", {"123456\xF0\x9F\x90\xB3z\n"}, {"123456", "\xF0\x9F\x90\xB3z"}},
      {"carriage return after a full piece", {"12345678\r", "\n"}, {"12345678"}},
      {"bad bytes are replaced line by line", {"\xFF\n\xC3"}, {fffd, fffd}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(split(c.chunks, 8), c.lines);
  }
}

}  // namespace
}  // namespace loomi::runtimes::installer

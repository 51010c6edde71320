// The fast reading of plain text deltas against the general JSON reading of the same frame: where
// the fast path gives an event it must be the general path's event, and where it is not certain
// it must give nothing so that the general path decides.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "event_printer.hpp"
#include "frame_to_event_by_json.hpp"
#include "loomi/model_api/frame_to_event.hpp"
#include "text_delta_fast_path.hpp"

namespace loomi::model_api {
namespace {

using namespace std::string_literals;

// Data of the hot shape, with the index and the text (as written in JSON) filled in.
std::string text_delta(const std::string& index, const std::string& json_text) {
  return R"({"type":"content_block_delta","index":)" + index +
         R"(,"delta":{"type":"text_delta","text":")" + json_text + R"("}})";
}

struct Case {
  std::string data;
  bool fast;  // whether the fast path should be certain of this data
};

std::string repeated(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

TEST(TextDeltaFastPath, GivesTheGeneralPathsEventOrLeavesTheFrameToIt) {
  std::vector<Case> cases = {
      {text_delta("0", "Hello"), true},
      {text_delta("0", ""), true},
      {text_delta("7", "two words, then more"), true},
      {text_delta("0", R"(\"\\\/\b\f\n\r\t)"), true},
      {text_delta("0", R"(a\u00e9b\u20ACc\u0041)"), true},
      {text_delta("0", R"(\u0000 after a NUL)"), true},
      {text_delta("0", R"(\uD83D\uDE00 and \ud83d\ude00)"), true},
      {text_delta("0", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"), true},
      {text_delta("9999999999999999999", "x"), true},
      {text_delta("0", "x") + "\n \t\r", true},  // white space after the value
      // Escapes the general parser refuses or that the fast path leaves alone.
      {text_delta("0", R"(\uD800)"), false},
      {text_delta("0", R"(\uD800x)"), false},
      {text_delta("0", R"(\uD800\u0041)"), false},
      {text_delta("0", R"(\uD800\uD800)"), false},
      {text_delta("0", R"(\uDC00)"), false},
      {text_delta("0", R"(\uDE00\uD83D)"), false},
      {text_delta("0", R"(\u12)"), false},
      {text_delta("0", R"(\u12G4)"), false},
      {text_delta("0", R"(\x)"), false},
      {text_delta("0", R"(\')"), false},
      {text_delta("0", "\\"), false},
      // Raw bytes a JSON string may not hold.
      {text_delta("0", "a\x01"), false},
      {text_delta("0", "a\tb"), false},
      {text_delta("0", "a\0b"s), false},
      {text_delta("0", "\xC3"), false},
      {text_delta("0", "\xC0\xAF"), false},
      {text_delta("0", "\xED\xA0\x80"), false},
      {text_delta("0", "\xF4\x90\x80\x80"), false},
      {text_delta("0", "\xE2\x82"), false},
      {text_delta("0", "\x80"), false},
      // Indexes that are not plain unsigned integers of at most nineteen digits.
      {text_delta("18446744073709551615", "x"), false},
      {text_delta("18446744073709551616", "x"), false},
      {text_delta("-1", "x"), false},
      {text_delta("-0", "x"), false},
      {text_delta("1.5", "x"), false},
      {text_delta("1e2", "x"), false},
      {text_delta("01", "x"), false},
      {text_delta(R"("0")", "x"), false},
      {text_delta("", "x"), false},
      // Other layouts of the same event, and data that is not quite it.
      {R"({"type": "content_block_delta","index":0,"delta":{"type":"text_delta","text":"x"}})",
       false},
      {R"({"index":0,"type":"content_block_delta","delta":{"type":"text_delta","text":"x"}})",
       false},
      {R"({"type":"content_block_delta","index":0,"delta":{"text":"x","type":"text_delta"}})",
       false},
      {R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"x","a":1}})",
       false},
      {R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"a","text":"b"}})",
       false},
      {R"({"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":"x"}})",
       false},
      {R"({"type":"content_block_start","index":0,"delta":{"type":"text_delta","text":"x"}})",
       false},
      {" " + text_delta("0", "x"), false},
      {text_delta("0", "x") + "x", false},
      {text_delta("0", "x") + "}", false},
      {text_delta("0", "x") + "\0"s, false},
      {text_delta("0", "x").substr(0, text_delta("0", "x").size() - 1), false},
      {R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"x)", false},
      {"", false},
      // Texts far longer than the stretch the fast path copies at a time, with characters and
      // escapes on both sides of every stretch.
      {text_delta("0", repeated("ab\\n\xC3\xA9\xF0\x9F\x98\x80 \\u00e9", 20'000)), true},
      {text_delta("0", repeated("x", 150'000) + "\xC3\xA9" + repeated("y", 70'000) + "\\n"), true},
      {text_delta("0", repeated("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 30'000)), true},
      {text_delta("0", repeated("x", 200'000) + "\x01"), false},
      {text_delta("0", repeated("x", 200'000) + "\xC3"), false},
  };
  // Each kind of byte the fast path must stop at, at every place within and across eight bytes.
  for (std::size_t before = 0; before < 17; ++before) {
    const std::string plain(before, 'p');
    cases.push_back({text_delta("0", plain + "\\\"q"), true});
    cases.push_back({text_delta("0", plain + "\xC3\xA9q"), true});
    cases.push_back({text_delta("0", plain), true});
    cases.push_back({text_delta("0", plain + "\x1Fq"), false});
    cases.push_back({text_delta("0", plain + "\xFFq"), false});
  }
  for (const Case& c : cases) {
    const SseFrame frame{"content_block_delta", c.data};
    const auto fast = detail::read_plain_text_delta(c.data);
    const auto general = detail::frame_to_event_by_json(frame.view(), {});
    EXPECT_EQ(fast.has_value(), c.fast) << c.data;
    if (fast) {
      EXPECT_EQ(fast, general) << c.data;
    }
    EXPECT_EQ(frame_to_event(frame), general) << c.data;
  }
}

TEST(TextDeltaFastPath, DecodesEscapesToTheirCharacters) {
  struct Decoded {
    std::string json_text;
    std::string text;
  };
  const Decoded cases[] = {
      {R"(\"\\\/\b\f\n\r\t)", "\"\\/\b\f\n\r\t"},
      {R"(\u00e9\u20AC\u007f)", "\xC3\xA9\xE2\x82\xAC\x7F"},
      {R"(\u0000)", "\0"s},
      {R"(\uD83D\uDE00)", "\xF0\x9F\x98\x80"},
      {R"(\uDBFF\uDFFF)", "\xF4\x8F\xBF\xBF"},
      {R"(\u0800\uFFFF)", "\xE0\xA0\x80\xEF\xBF\xBF"},
  };
  for (const Decoded& c : cases) {
    const auto event = detail::read_plain_text_delta(text_delta("3", c.json_text));
    const StreamEvent expected{
        StreamEvent::ContentBlockDelta{3, ContentDelta{ContentDelta::TextDelta{c.text}}}};
    EXPECT_EQ(event, expected) << c.json_text;
  }
}

// The shape is recognised inside the data only; the frame's event name still chooses the event.
TEST(TextDeltaFastPath, OnlyFramesNamedContentBlockDeltaTakeIt) {
  for (const char* name : {"content_block_start", "ping", "unknown", ""}) {
    const SseFrame frame{name, text_delta("0", "x")};
    EXPECT_EQ(frame_to_event(frame), detail::frame_to_event_by_json(frame.view(), {})) << name;
  }
  EXPECT_EQ(frame_to_event(SseFrame{std::nullopt, text_delta("0", "x")}), std::nullopt);
}

}  // namespace
}  // namespace loomi::model_api

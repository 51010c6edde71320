// Reading the records that come back from the service: content blocks, tool results, usage
// counts and error bodies. Unknown keys are ignored; a missing or unknown tag, a missing required
// field or a value of the wrong kind fails the whole record.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "event_printer.hpp"
#include "loomi/model_api/api_error_response.hpp"
#include "loomi/model_api/content_block.hpp"
#include "loomi/model_api/usage_info.hpp"

namespace loomi::model_api {
namespace {

// The readers for blocks, tool results and usage take a parsed value, so the text in their cases
// must itself be valid JSON. A typo there makes the parse throw instead of passing as a refused
// record.
Json parsed(std::string_view text) { return Json::parse(text); }

// The outer braces build the block around its Text alternative; the helper keeps nested expected
// values short.
ContentBlock text_block(std::string text) { return {ContentBlock::Text{std::move(text)}}; }

// One JSON block and the result its reader should give.
struct BlockCase {
  const char* json;
  std::optional<ContentBlock> expected;  // nothing: the block fails
};

TEST(ContentBlockReading, ReadsEachTagAndFailsOnWhatTheTagRequires) {
  // The url is left unset, and the whole block is compared later, so a reader that filled it in
  // for a base64 source would fail the case.
  const MediaSource png{.type = "base64", .media_type = "image/png", .data = "AA=="};
  // Null and missing are not treated alike everywhere. A tool_use with a null input is read and
  // keeps the null, while one without input fails. For a tool_result, null content and missing
  // content both read as no content. An extra citations array on a text block is ignored, but a
  // document's citations object must hold its enabled flag.
  const BlockCase cases[] = {
      {R"({"type":"text","text":"hi","citations":[]})", text_block("hi")},
      {R"({"text":"type","type":"text"})", text_block("type")},
      {R"({"type":"text"})", std::nullopt},
      {R"({"type":"text","text":5})", std::nullopt},
      {R"({"type":"image","source":{"type":"base64","media_type":"image/png","data":"AA=="}})",
       ContentBlock{ContentBlock::Image{png}}},
      {R"({"type":"image","source":{"type":"url","url":"u","media_type":null}})",
       ContentBlock{ContentBlock::Image{{.type = "url", .url = "u"}}}},
      {R"({"type":"image","source":{"media_type":"image/png"}})", std::nullopt},
      {R"({"type":"image"})", std::nullopt},
      {R"({"type":"tool_use","id":"t1","name":"n","input":{"a":1}})",
       ContentBlock{ContentBlock::ToolUse{"t1", "n", Json{{"a", 1}}}}},
      {R"({"type":"tool_use","id":"t1","name":"n","input":null})",
       ContentBlock{ContentBlock::ToolUse{"t1", "n", nullptr}}},
      {R"({"type":"tool_use","id":"t1","name":"n"})", std::nullopt},
      {R"({"type":"tool_result","tool_use_id":"t1"})",
       ContentBlock{ContentBlock::ToolResult{"t1", std::nullopt, std::nullopt}}},
      {R"({"type":"tool_result","tool_use_id":"t1","content":null,"is_error":true})",
       ContentBlock{ContentBlock::ToolResult{"t1", std::nullopt, true}}},
      {R"({"type":"tool_result","tool_use_id":"t1","content":"done"})",
       ContentBlock{ContentBlock::ToolResult{"t1", ToolResultContent{"done"}, std::nullopt}}},
      {R"({"type":"tool_result","tool_use_id":"t1","content":[{"type":"text","text":"a"}]})",
       ContentBlock{ContentBlock::ToolResult{
           "t1", ToolResultContent{std::vector<ContentBlock>{text_block("a")}}, std::nullopt}}},
      {R"({"type":"tool_result","tool_use_id":"t1","content":5})", std::nullopt},
      {R"({"type":"tool_result","tool_use_id":"t1","is_error":"yes"})", std::nullopt},
      {R"({"type":"tool_result","content":"done"})", std::nullopt},
      {R"({"type":"thinking","thinking":"hm","signature":"s"})",
       ContentBlock{ContentBlock::Thinking{"hm", "s"}}},
      {R"({"type":"thinking","thinking":"hm"})", std::nullopt},
      {R"({"type":"redacted_thinking","data":"xyz"})",
       ContentBlock{ContentBlock::RedactedThinking{"xyz"}}},
      {R"({"type":"document","source":{"type":"text","data":"d"},"title":"T","context":null,)"
       R"("citations":{"enabled":true}})",
       ContentBlock{ContentBlock::Document{
           {.type = "text", .data = "d"}, "T", std::nullopt, CitationsConfig{true}}}},
      {R"({"type":"document","source":{"type":"text"},"citations":{}})", std::nullopt},
      {R"({"type":"document","source":{"type":"text"},"title":5})", std::nullopt},
      {R"({"type":"video","text":"hi"})", std::nullopt},
      {R"({"text":"hi"})", std::nullopt},
      {R"({"type":5,"text":"hi"})", std::nullopt},
      {R"(["text"])", std::nullopt},
  };
  // Refused cases check only that reading fails, not the wording of the error, so messages can
  // change without touching the table.
  for (const BlockCase& c : cases) {
    const auto block = read_content_block(parsed(c.json));
    if (c.expected) {
      // Fatal because the next lines dereference the block. It ends the whole test, so cases after
      // the failing one are not run.
      ASSERT_TRUE(block.has_value()) << c.json << ": " << block.error();
      EXPECT_EQ(*block, *c.expected) << c.json;
      // Ties tag_of to the wire format: the tag derived from the block that was read must equal
      // the type string in the JSON it came from.
      EXPECT_EQ(tag_of(*block), parsed(c.json)["type"].get<std::string>());
    } else {
      EXPECT_FALSE(block.has_value()) << c.json;
    }
  }
}

TEST(ContentBlockReading, ToolResultContentFailsWithTheUntaggedMessage) {
  // The last case has a good block followed by a number: one bad element refuses the whole list. A
  // lone block object is refused too, since blocks are accepted only inside an array.
  for (const char* json : {"5", "null", R"({"type":"text","text":"a"})", R"([{"type":"bogus"}])",
                           R"([{"type":"text","text":"a"}, 3])"}) {
    const auto content = read_tool_result_content(parsed(json));
    ASSERT_FALSE(content.has_value()) << json;
    // The message is the same whatever went wrong, including an unknown tag inside the array, so
    // the text must match exactly.
    EXPECT_EQ(content.error(), "data did not match any variant of untagged enum ToolResultContent");
  }
  // An empty array is valid content holding no blocks, which differs from absent content.
  EXPECT_EQ(read_tool_result_content(parsed("[]")), ToolResultContent{std::vector<ContentBlock>{}});
}

TEST(UsageInfoReading, RequiresInputAndOutputAndDefaultsTheCacheCounts) {
  struct Case {
    const char* json;
    std::optional<UsageInfo> expected;
  };
  // Expected values list input, output, cache creation and cache read. 18446744073709551615 is the
  // largest unsigned 64-bit number and is read; one more is refused. 3.0 is refused although its
  // value is whole, because counts must be written as integers. A missing cache count becomes 0,
  // but a null one fails.
  const Case cases[] = {
      {R"({"input_tokens": 3, "output_tokens": 4})", UsageInfo{3, 4, 0, 0}},
      {R"({"input_tokens":3,"output_tokens":4,"cache_creation_input_tokens":5,)"
       R"("cache_read_input_tokens":6,"service_tier":"standard"})",
       UsageInfo{3, 4, 5, 6}},
      {R"({"input_tokens":18446744073709551615,"output_tokens":0})",
       UsageInfo{18446744073709551615ULL, 0, 0, 0}},
      {R"({"output_tokens": 4})", std::nullopt},
      {R"({"input_tokens": 3})", std::nullopt},
      {R"({"input_tokens":-1,"output_tokens":4})", std::nullopt},
      {R"({"input_tokens":1.5,"output_tokens":4})", std::nullopt},
      {R"({"input_tokens":3.0,"output_tokens":4})", std::nullopt},
      {R"({"input_tokens":"3","output_tokens":4})", std::nullopt},
      {R"({"input_tokens":null,"output_tokens":4})", std::nullopt},
      {R"({"input_tokens":18446744073709551616,"output_tokens":4})", std::nullopt},
      {R"({"input_tokens":3,"output_tokens":4,"cache_read_input_tokens":null})", std::nullopt},
      {R"({"input_tokens":3,"output_tokens":4,"cache_creation_input_tokens":-2})", std::nullopt},
      {R"([3, 4])", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto usage = read_usage_info(parsed(c.json));
    if (c.expected) {
      // Stops before the dereference below when a usage record that should be read is refused.
      ASSERT_TRUE(usage.has_value()) << c.json << ": " << usage.error();
      EXPECT_EQ(*usage, *c.expected) << c.json;
    } else {
      EXPECT_FALSE(usage.has_value()) << c.json;
    }
  }
}

TEST(ApiErrorResponseReading, NeedsTypeAndAnErrorWithTypeAndMessage) {
  // Unlike the readers above, this one takes the raw body, so it also has to cope with text that
  // is not JSON. The extra keys x and id show that unknown keys are ignored at both levels.
  const auto read = read_api_error_response(
      R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded","x":1},)"
      R"("id":2})");
  ASSERT_TRUE(read.has_value()) << read.error();
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(*read, (ApiErrorResponse{"error", {"overloaded_error", "Overloaded"}}));

  using namespace std::string_literals;
  // The last body is a complete, valid error record followed by a NUL, so that byte alone must
  // cause the refusal. The s suffix preserves it. Plain text and an empty body come back as a
  // failed read, not as an exception.
  for (const std::string& body :
       {R"({"type":"error"})"s, R"({"type":"error","error":{"type":"api_error"}})"s,
        R"({"type":"error","error":"boom"})"s, R"({"error":{"type":"a","message":"m"}})"s,
        R"({"type":"error","error":{"type":"a","message":7}})"s, "Bad Gateway"s, ""s,
        "{\"type\":\"error\",\"error\":{\"type\":\"a\",\"message\":\"m\"}}\0"s}) {
    EXPECT_FALSE(read_api_error_response(body).has_value()) << body;
  }
}

}  // namespace
}  // namespace loomi::model_api

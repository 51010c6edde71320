// Lines into frames, and frames into typed events.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "event_printer.hpp"
#include "loomi/model_api/frame_to_event.hpp"
#include "loomi/model_api/sse_line_parser.hpp"

namespace loomi::model_api {
namespace {

// Tests two stages apart from each other, so that a failure points at one of them. Lines go
// through frames_of, which hands a new SseLineParser one line at a time and gathers the frames it
// gives back; an empty line is what completes a frame, so lines after the last empty one give
// nothing. Frames written by hand go straight to frame_to_event, which gives a typed event or
// nothing and may report a name through a sink. The tests are tables of cases, and no state passes
// from one row to the next.
std::vector<SseFrame> frames_of(const std::vector<std::string>& lines) {
  SseLineParser parser;
  std::vector<SseFrame> frames;
  for (const std::string& line : lines) {
    // feed_line gives a frame only on the line that completes one, so the optional is empty for
    // field lines and comments, and for an empty line with no field before it.
    if (auto frame = parser.feed_line(line)) frames.push_back(std::move(*frame));
  }
  return frames;
}

// Values are trimmed of white space at both ends, where the event stream format itself takes off a
// single leading space. A repeated event line overrides the earlier one, while repeated data lines
// add up.
TEST(SseLineParser, GroupsLinesIntoFrames) {
  struct Case {
    std::vector<std::string> lines;
    // In an expected frame std::nullopt means that no event line came, while an empty string means
    // that one came without a value. The parser keeps the two apart.
    std::vector<SseFrame> frames;
  };
  // The data rows fix when the joining line feed appears: before a piece, and only if the data so
  // far is not empty. So "data:" then "data: x" gives "x", "data: x" then "data:" gives "x\n", and
  // a third line "data: y" makes that "x\n\ny". An event line alone is enough for a frame, even
  // with an empty value; id and retry lines are skipped and leave no trace.
  const Case cases[] = {
      {{"event: ping", ""}, {{"ping", ""}}},
      {{"event:ping", ""}, {{"ping", ""}}},
      {{"data: a", "data: b", ""}, {{std::nullopt, "a\nb"}}},
      {{"data:", "data: x", ""}, {{std::nullopt, "x"}}},
      {{"data: x", "data:", ""}, {{std::nullopt, "x\n"}}},
      {{"data: x", "data:", "data: y", ""}, {{std::nullopt, "x\n\ny"}}},
      {{": a comment", ""}, {}},
      {{"", "", ""}, {}},
      {{"event: a", "event: b", "data: 1", ""}, {{"b", "1"}}},
      {{"event:", ""}, {{"", ""}}},
      {{"event:  \t ", ""}, {{"", ""}}},
      {{"data", "even", ""}, {}},            // shorter than any field name
      {{"data :x", "event :ping", ""}, {}},  // a space before the colon is no field
      {{"Data: x", "EVENT: ping", ""}, {}},  // field names are case-sensitive
      {{"id: 7", "retry: 100", "data: x", ""}, {{std::nullopt, "x"}}},
      {{"data:   spaced out \t", ""}, {{std::nullopt, "spaced out"}}},
      // Unicode white space: no-break space, ideographic space, next line.
      {{"event:\xC2\xA0ping\xE3\x80\x80", "data:\xC2\x85x\xC2\x85", ""}, {{"ping", "x"}}},
      {{"data: \xE2\x82\xAC", ""}, {{std::nullopt, "\xE2\x82\xAC"}}},
      {{"data: 1", "", "", "event: e", "data: 2", ""}, {{std::nullopt, "1"}, {"e", "2"}}},
      {{"event: ping"}, {}},  // never completed
  };
  for (const Case& c : cases) {
    // Brackets make empty lines visible in a failure message: the first case prints as [event:
    // ping][].
    std::string joined;
    for (const auto& line : c.lines) joined += "[" + line + "]";
    EXPECT_EQ(frames_of(c.lines), c.frames) << joined;
  }
}

struct FrameCase {
  std::optional<std::string> event;
  std::string data;
  // std::nullopt here means that the frame must give no event.
  std::optional<StreamEvent> expected;
};

// Builds the expected value, not JSON: the braces nest the text in a TextDelta, that in a
// ContentDelta, and that with its index in a ContentBlockDelta.
StreamEvent text_delta(std::uint64_t index, std::string text) {
  return {StreamEvent::ContentBlockDelta{index, {ContentDelta::TextDelta{std::move(text)}}}};
}

// ping and message_stop give their event whatever the data holds, JSON or not. The other names
// need valid JSON with their required fields: a missing id or model, a negative or fractional
// index, or an unknown block or delta type gives nothing.
TEST(FrameToEvent, FollowsTheEventNameAndDropsWhatLacksItsFields) {
  // Usage counts only when input_tokens is there: {"output_tokens":1} alone leaves message_start
  // with a default UsageInfo and message_delta with no usage, though the event itself survives.
  // UsageInfo lists input and output first and cache_read_input_tokens last, so the third row
  // expects {10, 1, 0, 2}. Errors are more forgiving: even a plain string under "error" gives an
  // event, with "unknown" and "Unknown error" filling in. The strings with a NUL byte pass their
  // length, since a bare literal would end at that byte.
  const FrameCase cases[] = {
      {"ping", "not json", StreamEvent{StreamEvent::Ping{}}},
      {"message_stop", "", StreamEvent{StreamEvent::MessageStop{}}},
      {"message_start",
       R"({"type":"message_start","message":{"id":"msg_1","model":"m","role":"assistant",)"
       R"("usage":{"input_tokens":10,"output_tokens":1,"cache_read_input_tokens":2}}})",
       StreamEvent{StreamEvent::MessageStart{"msg_1", "m", {10, 1, 0, 2}}}},
      {"message_start", R"({"message":{"id":"msg_1","model":"m"}})",
       StreamEvent{StreamEvent::MessageStart{"msg_1", "m", {}}}},
      {"message_start", R"({"message":{"id":"msg_1","model":"m","usage":{"output_tokens":1}}})",
       StreamEvent{StreamEvent::MessageStart{"msg_1", "m", {}}}},
      {"message_start", R"({"message":{"id":"msg_1"}})", std::nullopt},
      {"message_start", R"({"message":{"id":7,"model":"m"}})", std::nullopt},
      {"message_start", R"({"id":"msg_1","model":"m"})", std::nullopt},
      {"message_start", R"({"message":{"id":"msg_1","model":"m"})", std::nullopt},
      {"message_delta", R"({"delta":{"stop_reason":"end_turn"},"usage":{"output_tokens":15}})",
       StreamEvent{StreamEvent::MessageDelta{"end_turn", std::nullopt}}},
      {"message_delta",
       R"({"delta":{"stop_reason":"max_tokens"},"usage":{"input_tokens":1,"output_tokens":15}})",
       StreamEvent{StreamEvent::MessageDelta{"max_tokens", UsageInfo{1, 15, 0, 0}}}},
      {"message_delta", R"({"delta":{"stop_reason":null}})",
       StreamEvent{StreamEvent::MessageDelta{}}},
      {"message_delta", R"({"delta":null})", StreamEvent{StreamEvent::MessageDelta{}}},
      {"message_delta", R"({"usage":{"input_tokens":1,"output_tokens":15}})", std::nullopt},
      {"content_block_start", R"({"index":0,"content_block":{"type":"text","text":""}})",
       StreamEvent{StreamEvent::ContentBlockStart{0, {ContentBlock::Text{""}}}}},
      {"content_block_start", R"({"index":-1,"content_block":{"type":"text","text":""}})",
       std::nullopt},
      {"content_block_start", R"({"index":1.5,"content_block":{"type":"text","text":""}})",
       std::nullopt},
      {"content_block_start", R"({"index":"0","content_block":{"type":"text","text":""}})",
       std::nullopt},
      {"content_block_start", R"({"index":0})", std::nullopt},
      {"content_block_start", R"({"index":0,"content_block":{"type":"video"}})", std::nullopt},
      {"content_block_delta", R"({"index":0,"delta":{"type":"text_delta","text":"Hi"}})",
       text_delta(0, "Hi")},
      {"content_block_delta",
       R"({"index":18446744073709551615,"delta":{"type":"text_delta","text":"Hi"}})",
       text_delta(18446744073709551615ULL, "Hi")},
      {"content_block_delta", R"({"index":-1,"delta":{"type":"text_delta","text":"Hi"}})",
       std::nullopt},
      {"content_block_delta", R"({"index":1.5,"delta":{"type":"text_delta","text":"Hi"}})",
       std::nullopt},
      {"content_block_delta", R"({"index":0,"delta":{"type":"citations_delta","text":"Hi"}})",
       std::nullopt},
      {"content_block_delta", R"({"index":0,"delta":{"text":"Hi"}})", std::nullopt},
      {"content_block_delta", R"({"index":0,"delta":{"type":"text_delta"}})", std::nullopt},
      {"content_block_delta",
       R"({"index":0,"delta":{"type":"input_json_delta","partial_json":"{"}})",
       StreamEvent{StreamEvent::ContentBlockDelta{0, {ContentDelta::InputJsonDelta{"{"}}}}},
      {"content_block_delta", R"({"index":0,"delta":{"type":"thinking_delta","thinking":"t"}})",
       StreamEvent{StreamEvent::ContentBlockDelta{0, {ContentDelta::ThinkingDelta{"t"}}}}},
      {"content_block_delta", R"({"index":0,"delta":{"type":"signature_delta","signature":"s"}})",
       StreamEvent{StreamEvent::ContentBlockDelta{0, {ContentDelta::SignatureDelta{"s"}}}}},
      {"content_block_stop", R"({"index":2})", StreamEvent{StreamEvent::ContentBlockStop{2}}},
      {"content_block_stop", R"({})", std::nullopt},
      // The event name decides; the "type" inside the data is not consulted.
      {"content_block_stop", R"({"type":"ping","index":1})",
       StreamEvent{StreamEvent::ContentBlockStop{1}}},
      {"error", R"({"error":{"message":"m"}})", StreamEvent{StreamEvent::Error{"unknown", "m"}}},
      {"error", R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})",
       StreamEvent{StreamEvent::Error{"overloaded_error", "Overloaded"}}},
      {"error", R"({"error":{"type":5,"message":null}})",
       StreamEvent{StreamEvent::Error{"unknown", "Unknown error"}}},
      {"error", R"({"error":"boom"})", StreamEvent{StreamEvent::Error{"unknown", "Unknown error"}}},
      {"error", R"({"type":"error"})", std::nullopt},
      {"error", "overloaded", std::nullopt},
      // Deeper than the nesting limit: refused before a value is built.
      {"error",
       R"({"error":{"message":"m","x":)" + std::string(64, '[') + std::string(64, ']') + "}}",
       std::nullopt},
      {"message_stop", std::string("x\0y", 3), StreamEvent{StreamEvent::MessageStop{}}},
      {"error", std::string("{\"error\":{}}\0", 13), std::nullopt},
  };
  for (const FrameCase& c : cases) {
    const auto event = frame_to_event(SseFrame{c.event, c.data});
    // value_or prints a missing name as (none), so that it can be told from an empty one.
    EXPECT_EQ(event, c.expected) << c.event.value_or("(none)") << " " << c.data;
  }
}

// The sink hears a name only if the data is valid JSON and the name is not a known one. Names are
// matched exactly, so "Ping" is unhandled, and a missing name is reported as an empty string, just
// like an empty one.
TEST(FrameToEvent, ReportsAnUnhandledEventNameThroughTheSink) {
  struct Case {
    std::optional<std::string> event;
    std::string data;
    std::vector<std::string> diagnosed;  // event names the sink heard about
  };
  const Case cases[] = {
      {"content_block_lift", R"({"index":0})", {"content_block_lift"}},
      {std::nullopt, R"({"type":"message_stop"})", {""}},
      {"", "{}", {""}},
      {"Ping", "{}", {"Ping"}},
      // Data that is not JSON is dropped before the name is looked at.
      {"mystery", "not json", {}},
      {"mystery", "", {}},
      // Known names are never diagnosed, even when they give nothing.
      {"message_start", "{}", {}},
      {"ping", "", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> heard;
    // The lambda holds heard by reference and the list is compared right after the call, so the
    // sink has to run before frame_to_event returns.
    const auto event = frame_to_event(SseFrame{c.event, c.data}, [&](const SseDiagnostic& note) {
      EXPECT_EQ(note.message, "Unhandled SSE event type");
      // emplace_back makes an owned std::string of the name, so the list does not depend on the
      // note once the sink returns.
      heard.emplace_back(note.event);
    });
    // Only the ping row gives an event, even with its empty data. A missing name compares unequal
    // to "ping", so that row expects none.
    EXPECT_EQ(event.has_value(), c.event == "ping");
    EXPECT_EQ(heard, c.diagnosed) << c.event.value_or("(none)");
  }
  // Without a sink the frame is still dropped, quietly.
  EXPECT_FALSE(frame_to_event(SseFrame{"mystery", "{}"}).has_value());
}

}  // namespace
}  // namespace loomi::model_api

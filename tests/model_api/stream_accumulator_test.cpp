// Folding the events of one reply into the finished message.

#include "loomi/model_api/stream_accumulator.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "event_printer.hpp"

namespace loomi::model_api {
namespace {

// Feeds events built by hand, with no JSON frames involved, to a StreamAccumulator and checks the
// fields it leaves. A text, tool or thinking block enters partial_blocks under its index at its
// start, grows by the deltas that carry that index, and moves to content at its stop;
// message_start and message_delta supply id, model, stop reason and usage. The helpers from start
// to stop make one event each, and fed applies a list of them in order to a new accumulator, so
// each case reads like a short stream.
StreamEvent start(std::uint64_t index, ContentBlock block) {
  return {StreamEvent::ContentBlockStart{index, std::move(block)}};
}
StreamEvent start_text(std::uint64_t index, std::string text = "") {
  return start(index, {ContentBlock::Text{std::move(text)}});
}
// The input given here, with x in it, is there to be ignored: a finished tool block takes its
// input from its deltas only.
StreamEvent start_tool(std::uint64_t index, std::string id, std::string name) {
  return start(index, {ContentBlock::ToolUse{std::move(id), std::move(name), Json{{"x", 1}}}});
}
// The thinking text starts out empty; only a signature can be given at the start, and signature
// deltas are added after it.
StreamEvent start_thinking(std::uint64_t index, std::string signature = "") {
  return start(index, {ContentBlock::Thinking{"", std::move(signature)}});
}
StreamEvent delta(std::uint64_t index, ContentDelta change) {
  return {StreamEvent::ContentBlockDelta{index, std::move(change)}};
}
StreamEvent text(std::uint64_t index, std::string piece) {
  return delta(index, {ContentDelta::TextDelta{std::move(piece)}});
}
// The piece is a fragment and need not be valid JSON by itself.
StreamEvent json(std::uint64_t index, std::string piece) {
  return delta(index, {ContentDelta::InputJsonDelta{std::move(piece)}});
}
StreamEvent thought(std::uint64_t index, std::string piece) {
  return delta(index, {ContentDelta::ThinkingDelta{std::move(piece)}});
}
StreamEvent signature(std::uint64_t index, std::string piece) {
  return delta(index, {ContentDelta::SignatureDelta{std::move(piece)}});
}
StreamEvent stop(std::uint64_t index) { return {StreamEvent::ContentBlockStop{index}}; }

ContentBlock text_block(std::string value) { return {ContentBlock::Text{std::move(value)}}; }
ContentBlock tool_block(std::string id, std::string name, Json input) {
  return {ContentBlock::ToolUse{std::move(id), std::move(name), std::move(input)}};
}

// Returns the accumulator by value, so each test holds its own final state. The events are read
// from a const list, so the caller's table stays as it was.
StreamAccumulator fed(const std::vector<StreamEvent>& events) {
  StreamAccumulator accumulator;
  for (const StreamEvent& event : events) accumulator.on_event(event);
  return accumulator;
}

TEST(StreamAccumulator, BuildsFinishedBlocksFromTheirDeltas) {
  struct Case {
    const char* name;
    std::vector<StreamEvent> events;
    std::vector<ContentBlock> content;
  };
  // Tool input is kept as text until the stop, when it is read as one JSON value: the pieces {"a"
  // and :1} join to {"a":1}. Text that does not parse, or none at all, gives {}, while valid JSON
  // that is not an object, such as [1], is kept. A delta whose kind does not fit its block is
  // skipped and does not disturb later ones. The index only ties deltas to a block; the place in
  // content comes from the order of the stops.
  const Case cases[] = {
      {"text deltas appended",
       {start_text(0), text(0, "A"), text(0, "B"), stop(0)},
       {text_block("AB")}},
      {"the start block's text stays in front",
       {start_text(0, "x"), text(0, "y"), stop(0)},
       {text_block("xy")}},
      {"tool input read from its deltas",
       {start_tool(1, "t1", "n"), json(1, "{\"a\""), json(1, ":1}"), stop(1)},
       {tool_block("t1", "n", Json{{"a", 1}})}},
      {"tool without deltas: input {}, not the start block's",
       {start_tool(1, "t1", "n"), stop(1)},
       {tool_block("t1", "n", Json::object())}},
      {"tool input cut short: {}",
       {start_tool(1, "t1", "n"), json(1, "{\"a\":"), stop(1)},
       {tool_block("t1", "n", Json::object())}},
      {"tool input with a NUL byte: {}",
       {start_tool(1, "t1", "n"), json(1, std::string("{}\0", 3)), stop(1)},
       {tool_block("t1", "n", Json::object())}},
      {"thinking with signatures after the start block's",
       {start_thinking(0, "S0"), thought(0, "X"), signature(0, "S1"), signature(0, "S2"), stop(0)},
       {ContentBlock{ContentBlock::Thinking{"X", "S0S1S2"}}}},
      {"a text delta for a tool changes nothing",
       {start_tool(0, "t1", "n"), text(0, "oops"), json(0, "[1]"), stop(0)},
       {tool_block("t1", "n", Json::array({1}))}},
      {"deltas of the wrong kind for text and thinking",
       {start_text(0), json(0, "{}"), thought(0, "t"), signature(0, "s"), start_thinking(1),
        text(1, "t"), json(1, "{}"), stop(0), stop(1)},
       {text_block(""), ContentBlock{ContentBlock::Thinking{"", ""}}}},
      {"a delta for an index never started",
       {text(4, "lost"), start_text(0), stop(0)},
       {text_block("")}},
      {"blocks listed in the order they stopped",
       {start_text(0, "zero"), start_text(1, "one"), stop(1), stop(0)},
       {text_block("one"), text_block("zero")}},
      {"a second start at an index replaces the first",
       {start_text(0, "old"), text(0, "!"), start_text(0, "new"), stop(0)},
       {text_block("new")}},
      {"a stop for an index never started", {stop(0), stop(0)}, {}},
      {"untracked kinds never reach the content",
       {start(0, {ContentBlock::RedactedThinking{"r"}}),
        start(1, {ContentBlock::Image{{.type = "base64"}}}), stop(0), stop(1)},
       {}},
  };
  for (const Case& c : cases) {
    const StreamAccumulator accumulator = fed(c.events);
    EXPECT_EQ(accumulator.content, c.content) << c.name;
    // Each row stops every block it starts, so nothing may remain here. That covers the delta for
    // index 4 as well, which must not create a block of its own.
    EXPECT_TRUE(accumulator.partial_blocks.empty()) << c.name;
  }
}

TEST(StreamAccumulator, KeepsBlocksNeverStoppedAsPartial) {
  // Index 1 is left out: indexes are keys, not positions, so the two entries stand at 0 and 2.
  const StreamAccumulator accumulator =
      fed({start_text(0), text(0, "half"), start_tool(2, "t", "n")});
  EXPECT_TRUE(accumulator.content.empty());
  // ASSERT ends the test if an entry is missing, before at() could throw.
  ASSERT_EQ(accumulator.partial_blocks.size(), 2u);
  EXPECT_EQ(accumulator.partial_blocks.at(0), PartialBlock{PartialBlock::Text{"half"}});
  // The empty third value is the input text gathered so far; the start block's own input is not
  // carried in. The extra parentheses keep the commas inside the braces from splitting the macro's
  // arguments.
  EXPECT_EQ(accumulator.partial_blocks.at(2), (PartialBlock{PartialBlock::ToolUse{"t", "n", ""}}));
}

// A message_delta adds to the output count: 1 from message_start plus 20 gives 21, while its 7s
// are ignored. A delta with neither field, the ping, the error and message_stop leave the checked
// fields as they were.
TEST(StreamAccumulator, TakesIdentityFromMessageStartAndAddsOutputTokens) {
  const StreamAccumulator accumulator = fed({
      StreamEvent{StreamEvent::MessageStart{"msg_1", "m", UsageInfo{10, 1, 3, 4}}},
      StreamEvent{StreamEvent::Ping{}},
      StreamEvent{StreamEvent::MessageDelta{"tool_use", UsageInfo{10, 20, 7, 7}}},
      StreamEvent{StreamEvent::MessageDelta{std::nullopt, std::nullopt}},
      StreamEvent{StreamEvent::Error{"overloaded_error", "Overloaded"}},
      StreamEvent{StreamEvent::MessageStop{}},
  });
  EXPECT_EQ(accumulator.id, "msg_1");
  EXPECT_EQ(accumulator.model, "m");
  EXPECT_EQ(accumulator.stop_reason, "tool_use");  // not cleared by the later delta
  // Only the output count grows; the other counts stay as message_start gave them.
  EXPECT_EQ(accumulator.usage, (UsageInfo{10, 21, 3, 4}));
}

// The second message_start sets id, model and usage anew, so the output count is 0 and not 1 + 5 =
// 6. It carries no stop reason, so the one from the earlier delta stays.
TEST(StreamAccumulator, ReplacesEverythingOnASecondMessageStart) {
  const StreamAccumulator accumulator = fed({
      StreamEvent{StreamEvent::MessageStart{"a", "m1", UsageInfo{1, 1, 1, 1}}},
      StreamEvent{StreamEvent::MessageDelta{"end_turn", UsageInfo{0, 5, 0, 0}}},
      StreamEvent{StreamEvent::MessageStart{"b", "m2", UsageInfo{2, 0, 0, 0}}},
  });
  EXPECT_EQ(accumulator.id, "b");
  EXPECT_EQ(accumulator.model, "m2");
  EXPECT_EQ(accumulator.usage, (UsageInfo{2, 0, 0, 0}));
  EXPECT_EQ(accumulator.stop_reason, "end_turn");
}

TEST(StreamAccumulator, StartsEmptyAndWrapsTheOutputCount) {
  const StreamAccumulator empty;
  // These are optionals tested for being set, so even an empty string would count as a value here.
  EXPECT_FALSE(empty.id || empty.model || empty.stop_reason);
  EXPECT_EQ(empty.usage, UsageInfo{});
  // Adding 1 to the largest value gives 0, so adding 3 leaves 2. Unsigned arithmetic is defined to
  // wrap in C++, so the count starts over without an error.
  const auto max = std::numeric_limits<std::uint64_t>::max();
  const StreamAccumulator wrapped = fed({
      StreamEvent{StreamEvent::MessageStart{"a", "m", UsageInfo{0, max, 0, 0}}},
      StreamEvent{StreamEvent::MessageDelta{std::nullopt, UsageInfo{0, 3, 0, 0}}},
  });
  EXPECT_EQ(wrapped.usage.output_tokens, 2u);
}

}  // namespace
}  // namespace loomi::model_api

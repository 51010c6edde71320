// Which stream events become chunks for the page, and which do not.

#include <gtest/gtest.h>

#include "engine/stream_event_to_chunk.hpp"

namespace loomi::engine {
namespace {

using model_api::ContentDelta;
using model_api::StreamEvent;

// The names shift by one step between the two sides: a message delta with usage becomes the
// message_stop chunk, and the message's own stop becomes stream_end.
TEST(StreamEventToChunk, OnlyTextAndTheMessagesFramesAreShown) {
  struct Case {
    const char* name;
    StreamEvent event;
    // An empty optional means that the event must produce no chunk at all, which is different from
    // a chunk with few keys.
    std::optional<std::string> chunk;  // the chunk's JSON, or nothing
  };
  // Wraps a delta in its block event, so the four delta rows differ only in the kind of content
  // they carry.
  const auto delta = [](ContentDelta value) {
    return StreamEvent{StreamEvent::ContentBlockDelta{.index = 0, .delta = std::move(value)}};
  };
  // Usage decides for the message delta, not its size: counts of zero still give a chunk, while a
  // delta with only a stop reason gives none. An error's type and message are joined with a colon
  // and a space.
  const std::vector<Case> cases = {
      {"message start", StreamEvent{StreamEvent::MessageStart{.id = "msg", .model = "m", .usage = {.input_tokens = 9}}},
       R"({"event_type":"message_start","query_id":"q","model":"m"})"},
      {"text delta", delta({ContentDelta::TextDelta{"t"}}), R"({"event_type":"text_delta","query_id":"q","text":"t"})"},
      {"input JSON delta", delta({ContentDelta::InputJsonDelta{"{"}}), std::nullopt},
      {"thinking delta", delta({ContentDelta::ThinkingDelta{"hm"}}), std::nullopt},
      {"signature delta", delta({ContentDelta::SignatureDelta{"s"}}), std::nullopt},
      {"message delta with usage",
       StreamEvent{StreamEvent::MessageDelta{.usage = model_api::UsageInfo{.input_tokens = 0, .output_tokens = 0}}},
       R"({"event_type":"message_stop","query_id":"q","input_tokens":0,"output_tokens":0})"},
      {"message delta without usage", StreamEvent{StreamEvent::MessageDelta{.stop_reason = "end_turn"}}, std::nullopt},
      {"message stop", StreamEvent{StreamEvent::MessageStop{}}, R"({"event_type":"stream_end","query_id":"q"})"},
      {"error", StreamEvent{StreamEvent::Error{"stream_error", "HTTP error: cut"}},
       R"({"event_type":"error","query_id":"q","error":"stream_error: HTTP error: cut"})"},
      {"block start", StreamEvent{StreamEvent::ContentBlockStart{}}, std::nullopt},
      {"block stop", StreamEvent{StreamEvent::ContentBlockStop{}}, std::nullopt},
      {"ping", StreamEvent{StreamEvent::Ping{}}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto chunk = stream_event_to_chunk("q", c.event);
    // Presence is asserted before the contents, so the expected text is dereferenced below only
    // when the row has one.
    ASSERT_EQ(chunk.has_value(), c.chunk.has_value()) << c.name;
    if (chunk) {
      EXPECT_EQ(to_json(*chunk).dump(), *c.chunk) << c.name;
    }
  }
}

}  // namespace
}  // namespace loomi::engine

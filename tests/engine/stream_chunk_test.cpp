// The StreamChunk writer: key order, absent keys left out, zero counts kept; the query identifier.

#include <gtest/gtest.h>

#include <set>

#include "../app/test_support.hpp"
#include "streaming/stream_chunk.hpp"

namespace loomi::streaming {
namespace {

TEST(StreamChunk, WritesExactlyTheKeysOfEachKindInOrder) {
  // The rows tell zero from absent: a count of 0 and an empty text are written out, while fields
  // that were never set leave no key. The largest count is 2^64 - 1, which would come out changed
  // if it passed through a signed or floating-point number.
  const std::vector<std::pair<StreamChunk, std::string>> cases = {
      {chunk::message_start("q", "quorvex-api"),
       R"({"event_type":"message_start","query_id":"q","model":"quorvex-api"})"},
      {chunk::text_delta("q", "Hello ✓"), R"({"event_type":"text_delta","query_id":"q","text":"Hello ✓"})"},
      {chunk::message_stop("q", 0, 0),
       R"({"event_type":"message_stop","query_id":"q","input_tokens":0,"output_tokens":0})"},
      {chunk::message_stop("q", 12, 18446744073709551615ULL),
       R"({"event_type":"message_stop","query_id":"q","input_tokens":12,"output_tokens":18446744073709551615})"},
      {chunk::error("q", "boom"), R"({"event_type":"error","query_id":"q","error":"boom"})"},
      {StreamChunk{.event_type = "stream_end", .query_id = "q"}, R"({"event_type":"stream_end","query_id":"q"})"},
      {StreamChunk{.event_type = "stream_complete", .query_id = "q", .text = "", .input_tokens = 0, .output_tokens = 0},
       R"({"event_type":"stream_complete","query_id":"q","text":"","input_tokens":0,"output_tokens":0})"},
      // Every key set: the writer's order is the record's, whatever order they were filled in.
      {StreamChunk{.event_type = "x", .query_id = "q", .text = "t", .tool_name = "n", .error = "e",
                   .model = "m", .input_tokens = 1, .output_tokens = 2},
       R"({"event_type":"x","query_id":"q","text":"t","tool_name":"n","error":"e","model":"m","input_tokens":1,"output_tokens":2})"},
  };
  // The comparison is made on the text, since the order of the keys is part of what is being
  // checked.
  for (const auto& [chunk_value, expected] : cases) {
    EXPECT_EQ(to_json_text(to_json(chunk_value)), expected);
  }
}

// 8-4-4-4-12 lower-case hex digits, version nibble 4, variant nibble 8, 9, a or b.
bool is_version4_uuid(const std::string& id) {
  // The length check comes first because the last line reads positions 14 and 19 directly.
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // This one comparison rejects both a missing dash at the four positions and a dash anywhere
    // else.
    if (dash != (id[i] == '-')) return false;
    if (!dash && std::string_view("0123456789abcdef").find(id[i]) == std::string_view::npos) return false;
  }
  // Position 14 opens the third group and holds the version; position 19 opens the fourth and
  // holds the variant.
  return id[14] == '4' && std::string_view("89ab").find(id[19]) != std::string_view::npos;
}

TEST(StreamChunk, QueryIdentifiersAreRandomVersion4Uuids) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const auto id = new_query_id();
    EXPECT_TRUE(is_version4_uuid(id)) << id;
    seen.insert(id);
  }
  // The set drops duplicates, so a single repeat among the 200 identifiers would make it smaller.
  EXPECT_EQ(seen.size(), 200U);
}

TEST(StreamChunk, IsEmittedOnTheStreamChunkEvent) {
  testing::RecordingEventSink sink;
  emit_stream_chunk(sink, chunk::text_delta("q", "piece"));
  const auto events = sink.events();
  ASSERT_EQ(events.size(), 1U);
  EXPECT_EQ(events[0].first, "stream-chunk");
  EXPECT_EQ(events[0].second, to_json(chunk::text_delta("q", "piece")));
}

TEST(StreamChunk, AFailingSinkIsIgnored) {
  // This sink reports failure on each call and counts the calls, which shows whether the emitter
  // goes on after a refusal.
  struct Broken final : platform::EventSink {
    int attempts = 0;
    std::expected<void, std::string> emit(std::string_view, const Json&) override {
      ++attempts;
      return std::unexpected("window gone");
    }
  } broken;
  emit_stream_chunk(broken, chunk::error("q", "x"));
  emit_stream_chunk(broken, chunk::error("q", "y"));
  // Two attempts mean that the first failure neither threw nor kept the second chunk from being
  // offered.
  EXPECT_EQ(broken.attempts, 2);
}

}  // namespace
}  // namespace loomi::streaming

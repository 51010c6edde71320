// Whole event-stream bodies through the reader, fed at once, one byte at a time, and cut into two
// pieces at every possible point: the events must not depend on where the network cut the body.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "event_printer.hpp"
#include "loomi/model_api/sse_event_reader.hpp"

namespace loomi::model_api {
namespace {

using testing::ElementsAre;

// Checks that a reader gives the right events and reports the right unhandled names for whole
// bodies. Each StreamCase pairs a body with both lists; read_in_pieces runs it through a new
// SseEventReader and returns a Heard, so one comparison covers events and diagnostics. The reader
// carries an unfinished line and frame from one feed to the next, which is why each run needs its
// own. Two more tests look at when an event comes out and at how many bytes are examined for it.
struct Heard {
  std::vector<StreamEvent> events;
  std::vector<std::string> diagnosed;
  // Both lists are compared in order, so the right events in the wrong order still fail.
  bool operator==(const Heard&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Heard;
// without it a failure would print the raw bytes of the struct.
void PrintTo(const Heard& heard, std::ostream* out) {
  *out << "events " << testing::PrintToString(heard.events) << ", diagnosed "
       << testing::PrintToString(heard.diagnosed);
}

// Feeds the body in the given pieces and collects events and diagnosed event names.
Heard read_in_pieces(const std::vector<std::string_view>& pieces) {
  // Declared before the reader, whose sink keeps a reference to it, so that it outlives the
  // reader.
  Heard heard;
  SseEventReader reader(
      [&](const SseDiagnostic& note) { heard.diagnosed.emplace_back(note.event); });
  for (const std::string_view piece : pieces) {
    // One feed may give no event, one or several, depending on how many frames the piece
    // completes.
    for (auto& event : reader.feed(piece)) heard.events.push_back(std::move(event));
  }
  // Nothing is flushed here: a frame still open after the last piece is lost, as the last two
  // cases expect.
  return heard;
}

struct StreamCase {
  const char* name;
  std::string body;
  std::vector<StreamEvent> events;
  // Rows that leave this out expect that no name is reported.
  std::vector<std::string> diagnosed = {};
};

const StreamEvent ping{StreamEvent::Ping{}};

std::vector<StreamCase> stream_cases() {
  // Holds characters of two, three and four bytes, so that some splits fall inside a character. A
  // reader that repaired UTF-8 piece by piece would spoil them.
  const std::string message_start_data =
      "{\"type\":\"message_start\",\"message\":{\"id\":\"msg_\xC3\xA9\xF0\x9F\x98\x80\","
      "\"model\":\"m\xE2\x82\xAC\",\"usage\":{\"input_tokens\":10,\"output_tokens\":1}}}";
  const StreamEvent started{StreamEvent::MessageStart{"msg_\xC3\xA9\xF0\x9F\x98\x80",
                                                      "m\xE2\x82\xAC", UsageInfo{10, 1, 0, 0}}};
  // Carriage returns count only right before a line feed, where a whole run of them is dropped. In
  // "event: ping\rdata: {}" the lone one stays inside the event name, so the frame has no data and
  // is dropped as not JSON before its name is looked at: no event and no report. Literals such as
  // "a\xFF" "b" are split because the hex escape would take the b as another digit.
  return {
      {"ping, LF, space after colon", "event: ping\n\n", {ping}},
      {"ping, LF, no space", "event:ping\n\n", {ping}},
      {"ping, CRLF, space after colon", "event: ping\r\n\r\n", {ping}},
      {"ping, CRLF, no space", "event:ping\r\n\r\n", {ping}},
      {"several carriage returns before the line feed", "event: ping\r\r\n\r\r\r\n", {ping}},
      {"a lone carriage return ends no line", "event: ping\rdata: {}\n\n", {}},
      {"message_start with multi-byte characters",
       "event: message_start\ndata: " + message_start_data + "\n\n",
       {started}},
      {"message_start, CRLF",
       "event: message_start\r\ndata: " + message_start_data + "\r\n\r\n",
       {started}},
      {"two data lines joined by a line feed",
       "event: content_block_stop\ndata: {\"index\":3,\ndata: \"x\":1}\n\n",
       {StreamEvent{StreamEvent::ContentBlockStop{3}}}},
      {"empty data line before",
       "event: content_block_stop\ndata:\ndata: {\"index\":1}\n\n",
       {StreamEvent{StreamEvent::ContentBlockStop{1}}}},
      {"empty data line after",
       "event: content_block_stop\ndata: {\"index\":1}\ndata:\n\n",
       {StreamEvent{StreamEvent::ContentBlockStop{1}}}},
      {"no event line", "data: {\"type\":\"ping\"}\n\n", {}, {""}},
      {"comment then empty line", ": keep-alive\n\nevent: ping\n\n", {ping}},
      {"index -1",
       "event: content_block_delta\ndata: {\"index\":-1,\"delta\":{\"type\":\"text_delta\","
       "\"text\":\"Hi\"}}\n\n",
       {}},
      {"index 1.5",
       "event: content_block_delta\ndata: {\"index\":1.5,\"delta\":{\"type\":\"text_delta\","
       "\"text\":\"Hi\"}}\n\n",
       {}},
      {"message_delta usage without input_tokens",
       "event: message_delta\ndata: {\"delta\":{\"stop_reason\":\"end_turn\"},"
       "\"usage\":{\"output_tokens\":15}}\n\n",
       {StreamEvent{StreamEvent::MessageDelta{"end_turn", std::nullopt}}}},
      {"error without type",
       "event: error\ndata: {\"error\":{\"message\":\"Overloaded\"}}\n\n",
       {StreamEvent{StreamEvent::Error{"unknown", "Overloaded"}}}},
      {"invalid UTF-8 becomes U+FFFD",
       "event: error\ndata: {\"error\":{\"type\":\"t\",\"message\":\"a\xFF"
       "b\"}}\n\n",
       {StreamEvent{StreamEvent::Error{"t",
                                       "a\xEF\xBF\xBD"
                                       "b"}}}},
      {"an unknown event between known ones",
       "event: ping\n\nevent: thought\ndata: {}\n\nevent: message_stop\ndata: {}\n\n",
       {ping, StreamEvent{StreamEvent::MessageStop{}}},
       {"thought"}},
      {"body ends without the final empty line",
       "event: ping\n\nevent: message_stop\ndata: {}\n",
       {ping}},
      {"body ends inside a line", "event: ping\n\nevent: ping", {ping}},
  };
}

TEST(SseStream, GivesTheSameEventsWholeByteByByteAndAtEverySplit) {
  // The returned vector lives until the loop ends, so the views into c.body below stay valid.
  for (const StreamCase& c : stream_cases()) {
    const Heard expected{c.events, c.diagnosed};
    EXPECT_EQ(read_in_pieces({c.body}), expected) << c.name << ", whole";
    std::vector<std::string_view> bytes;
    for (std::size_t at = 0; at < c.body.size(); ++at) {
      // substr is called on a view: on the std::string it would make a temporary, and the stored
      // view would dangle.
      bytes.push_back(std::string_view(c.body).substr(at, 1));
    }
    EXPECT_EQ(read_in_pieces(bytes), expected) << c.name << ", byte by byte";
    // Both ends are included, so the first and last rounds also feed an empty piece; a body of 12
    // bytes gives 13 rounds.
    for (std::size_t split = 0; split <= c.body.size(); ++split) {
      const std::string_view body = c.body;
      EXPECT_EQ(read_in_pieces({body.substr(0, split), body.substr(split)}), expected)
          << c.name << ", split at " << split;
    }
    // read_sse_events is given no sink here, so only the events can be compared.
    Heard whole;
    for (auto& event : read_sse_events(c.body)) whole.events.push_back(std::move(event));
    EXPECT_EQ(whole.events, c.events) << c.name << ", read_sse_events";
  }
}

TEST(SseStream, DeliversAFrameAsSoonAsItsEmptyLineArrives) {
  SseEventReader reader;
  EXPECT_TRUE(reader.feed("event: ping\n").empty());
  // This piece completes one frame and begins the next; the reader must give the first at once and
  // keep the line of the second.
  EXPECT_THAT(reader.feed("\nevent: message_stop\n"), ElementsAre(ping));
  EXPECT_THAT(reader.feed("\n"), ElementsAre(StreamEvent{StreamEvent::MessageStop{}}));
}

TEST(SseStream, ExaminesEachByteOfALongLineOnceWhateverThePieces) {
  const std::string text(8 * 1024 * 1024, 'a');
  const std::string body =
      "event: content_block_delta\ndata: {\"index\":0,\"delta\":{\"type\":\"text_delta\","
      "\"text\":\"" +
      text + "\"}}\n\n";
  SseEventReader reader;
  std::vector<StreamEvent> events;
  // substr cuts the last piece short: the body has 8,388,694 bytes, which makes 5,746 pieces, the
  // last of 994 bytes.
  for (std::size_t at = 0; at < body.size(); at += 1460) {
    for (auto& event : reader.feed(std::string_view(body).substr(at, 1460))) {
      events.push_back(std::move(event));
    }
  }
  // ASSERT ends the test if no event came, before events[0] is read.
  ASSERT_EQ(events.size(), 1u);
  const auto& delta = std::get<StreamEvent::ContentBlockDelta>(events[0].value);
  // Comparing sizes keeps a failure message to two numbers instead of 8 MiB of text.
  EXPECT_EQ(std::get<ContentDelta::TextDelta>(delta.delta.value).text.size(), text.size());
  // Searching the pending line again from its start on each piece would examine about
  // 8 MiB * 5,700 pieces / 2 bytes; each byte is examined exactly once.
  EXPECT_EQ(reader.scanned_bytes(), body.size());
}

}  // namespace
}  // namespace loomi::model_api

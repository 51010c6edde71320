// A started reply as the consumer sees it: every event of the body in order, a closing
// "stream_error" event when the body breaks off, and a reader that stops when nobody listens.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <string>
#include <vector>

#include "client_test_support.hpp"
#include "event_printer.hpp"
#include "loomi/model_api/sse_event_reader.hpp"
#include "run_coroutines.hpp"

namespace loomi::model_api {
namespace {

using namespace std::chrono_literals;
using fakes::FakeHttpServer;
using fakes::ScriptedResponse;
using testing::answer_in_turn;
using testing::event_stream;
using testing::KeepingHandler;
using testing::read_stream;
using testing::RecordingHooks;
using testing::short_reply_body;
using testing::sse_frame;

AnthropicClient client_for(boost::asio::io_context& io, const FakeHttpServer& server) {
  RecordingHooks recording;
  auto client =
      AnthropicClient::create(testing::config_for(server), io.get_executor(), recording.hooks());
  if (!client) throw std::runtime_error(client.error());
  return std::move(*client);
}

// With one thread and with several: the reader and the consumer may run on different threads of
// the runtime, and the order must hold all the same.
TEST(ClientStream, DeliversEveryEventToTheHandlerAndThenTheReceiver) {
  const std::string body = short_reply_body();
  const auto expected = read_sse_events(body);
  ASSERT_EQ(expected.size(), 5u);
  for (const int threads : {1, 4}) {
    FakeHttpServer server;
    // Many small pieces, so events are completed across network reads.
    auto reply = event_stream("");
    reply.body.clear();
    for (std::size_t at = 0; at < body.size(); at += 7) reply.body.push_back({body.substr(at, 7)});
    reply.framing = fakes::Framing::chunked;
    server.on("POST", "/v1/messages", answer_in_turn({reply}));
    boost::asio::io_context io;
    const auto client = client_for(io, server);
    auto handler = std::make_shared<KeepingHandler>();

    auto outcome = loomi::testing::run(io, read_stream(client, handler), threads);

    ASSERT_TRUE(outcome.has_value()) << threads << ": " << to_display_text(outcome.error());
    EXPECT_EQ(*outcome, expected) << threads;
    EXPECT_EQ(handler->events(), expected) << threads;
  }
}

TEST(ClientStream, ABodyCutOffEndsWithAStreamErrorEvent) {
  FakeHttpServer server;
  const std::string delivered =
      sse_frame("message_start",
                R"({"type":"message_start","message":{"id":"msg_1","model":"m1"}})") +
      sse_frame("content_block_delta",
                R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Hi"}})") +
      "event: content_block_del";  // the connection drops in the middle of a frame
  auto reply = event_stream(delivered);
  reply.announced_length = delivered.size() + 500;
  server.on("POST", "/v1/messages", answer_in_turn({reply}));
  boost::asio::io_context io;
  const auto client = client_for(io, server);
  auto handler = std::make_shared<KeepingHandler>();

  auto outcome = loomi::testing::run(io, read_stream(client, handler));

  ASSERT_TRUE(outcome.has_value()) << to_display_text(outcome.error());
  const auto read_before = read_sse_events(delivered);
  ASSERT_EQ(read_before.size(), 2u);
  ASSERT_EQ(outcome->size(), 3u);
  EXPECT_EQ(std::vector<StreamEvent>(outcome->begin(), outcome->begin() + 2), read_before);
  const auto* closing = std::get_if<StreamEvent::Error>(&outcome->back().value);
  ASSERT_NE(closing, nullptr);
  EXPECT_EQ(closing->error_type, "stream_error");
  EXPECT_TRUE(closing->message.starts_with("HTTP error: ")) << closing->message;
  // The closing event is the client's own, not part of the reply.
  EXPECT_EQ(handler->events(), read_before);
}

// A body that ends in good order but lost part of the reply: the consumer hears of it in the
// closing event instead of taking what came as the whole answer.
TEST(ClientStream, AReplyMissingItsEndOrHoldingAnUnreadableFrameEndsWithAStreamError) {
  const std::string start =
      sse_frame("message_start", R"({"type":"message_start","message":{"id":"msg_1","model":"m1"}})");
  const std::string stop = sse_frame("message_stop", R"({"type":"message_stop"})");
  static constexpr char nul_text[] = R"({"index":0,"delta":{"type":"text_delta","text":"a)" "\0" R"(b"}})";
  const std::string delta_with_nul(nul_text, sizeof nul_text - 1);
  struct Case {
    std::string name;
    std::string body;
    std::string closing;  // empty: the reply ends without a closing event
  };
  const Case cases[] = {
      {"whole", start + stop, ""},
      {"no message_stop", start, "The reply ended before message_stop"},
      {"not an event stream", R"({"hello":1})", "The reply ended before message_stop"},
      {"a NUL in a delta",
       start + sse_frame("content_block_delta", delta_with_nul) +
           sse_frame("content_block_delta", R"({"index":0,"delta":{"type":"text_delta","text":"c"}})") + stop,
       "The reply held an unreadable event: content_block_delta"},
      {"the service's error event", start + sse_frame("error", R"({"error":{"type":"overloaded_error","message":"busy"}})"), ""},
  };
  for (const Case& c : cases) {
    FakeHttpServer server;
    server.on("POST", "/v1/messages", answer_in_turn({event_stream(c.body)}));
    boost::asio::io_context io;
    const auto client = client_for(io, server);

    auto outcome = loomi::testing::run(io, read_stream(client, std::make_shared<KeepingHandler>()));

    ASSERT_TRUE(outcome.has_value()) << c.name;
    const auto* closing = outcome->empty() ? nullptr : std::get_if<StreamEvent::Error>(&outcome->back().value);
    // Nothing read after the lost frame is handed on.
    EXPECT_EQ(std::ranges::count_if(*outcome, [](const StreamEvent& event) {
                return std::holds_alternative<StreamEvent::ContentBlockDelta>(event.value);
              }), 0) << c.name;
    if (c.closing.empty()) {
      EXPECT_TRUE(closing == nullptr || closing->error_type != "stream_error") << c.name;
    } else {
      ASSERT_NE(closing, nullptr) << c.name;
      EXPECT_EQ(closing->error_type, "stream_error") << c.name;
      EXPECT_EQ(closing->message, c.closing) << c.name;
    }
  }
}

// A receiver that takes one event and goes away while the server still has megabytes to send.
boost::asio::awaitable<std::optional<StreamEvent>> take_one_and_leave(
    const AnthropicClient& client, std::shared_ptr<StreamHandler> handler) {
  auto request = testing::small_request();
  auto started = co_await client.create_message_stream(std::move(request), std::move(handler));
  if (!started) co_return std::nullopt;
  co_return co_await started->receive();
}

TEST(ClientStream, ADroppedReceiverStopsTheReaderAndClosesTheConnection) {
  FakeHttpServer server;
  const std::string ping = sse_frame("ping", R"({"type":"ping"})");
  constexpr std::size_t pings = 200'000;
  auto reply = event_stream(sse_frame(
      "message_start", R"({"type":"message_start","message":{"id":"msg_1","model":"m1"}})"));
  reply.body.push_back({ping, 0ms, pings});
  const auto written = reply.body_bytes_written;
  const std::uint64_t whole_body = reply.body_size();
  server.on("POST", "/v1/messages", answer_in_turn({reply}));
  boost::asio::io_context io;
  const auto client = client_for(io, server);
  auto handler = std::make_shared<KeepingHandler>();

  auto first = loomi::testing::run(io, take_one_and_leave(client, handler));

  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(std::holds_alternative<StreamEvent::MessageStart>(first->value));
  // The reader gave up the reply, which closed the connection before the body was through.
  EXPECT_TRUE(server.wait_for_open_connections_at_most(0, 10s));
  EXPECT_LT(written->load(), whole_body);
  // It never ran ahead of the consumer by more than the queue holds: the one taken, a full
  // queue, and the one whose send found the receiver gone.
  EXPECT_LE(handler->events().size(), 1 + event_channel_capacity + 1);
}

}  // namespace
}  // namespace loomi::model_api

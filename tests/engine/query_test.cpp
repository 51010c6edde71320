// Direct queries against a loopback stand-in of the Messages API: the answer, the chunks each
// shape of reply gives, failures before and during the stream, cancelling, and two queries at
// once.

#include <gtest/gtest.h>

#include <regex>

#include "engine_harness.hpp"

namespace loomi::engine::testing {
namespace {

using Kinds = std::vector<std::string>;

// Json keeps keys in the order they are inserted, so the order of the fields here is the order in
// the dump. Tests compare dumps, which pins the key order as well as the values; listing the same
// fields in another order makes a comparison fail.
Json chunk_json(std::initializer_list<std::pair<const char*, Json>> fields) {
  Json object = Json::object();
  for (const auto& [key, value] : fields) object[key] = value;
  return object;
}

TEST(Query, AnOrdinaryReplyStreamsAsChunksAfterTheAnswer) {
  EngineHarness harness;
  harness.api_answers(event_stream(ordinary_reply({"Hel", "lo"})));
  harness.initialize_against_api("sk-secret-key");

  const auto answer = harness.query(" Say hello\n");
  ASSERT_TRUE(answer) << answer.error();
  const std::string id = answer->at("query_id");
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << id;
  // The text key is expected to be present with a null value, which a comparison of dumps tells
  // apart from a key that was left out.
  EXPECT_EQ(answer->dump(), chunk_json({{"query_id", id}, {"status", "streaming"}, {"text", nullptr}}).dump());

  // Chunks arrive from another thread while the test goes on, so the list is read only after the
  // last kind has been seen. Reading it straight after the answer could find it half filled.
  ASSERT_TRUE(harness.events.wait_for(id, "stream_complete"));
  // message_stop reports 5 output tokens and the closing chunk 6, so the closing count is a total
  // of its own and not a copy of the one in message_stop. The closing text is the two deltas
  // joined: "Hel" and "lo" give "Hello".
  const std::vector<Json> expected = {
      chunk_json({{"event_type", "message_start"}, {"query_id", id}, {"model", "m1"}}),
      chunk_json({{"event_type", "text_delta"}, {"query_id", id}, {"text", "Hel"}}),
      chunk_json({{"event_type", "text_delta"}, {"query_id", id}, {"text", "lo"}}),
      chunk_json({{"event_type", "message_stop"}, {"query_id", id}, {"input_tokens", 3}, {"output_tokens", 5}}),
      chunk_json({{"event_type", "stream_end"}, {"query_id", id}}),
      chunk_json({{"event_type", "stream_complete"}, {"query_id", id}, {"text", "Hello"}, {"model", "m1"},
                  {"input_tokens", 3}, {"output_tokens", 6}}),
  };
  const auto chunks = harness.events.chunks();
  // This has to be an ASSERT, because the loop below indexes chunks by the expected size and would
  // run past the end of a shorter list.
  ASSERT_EQ(chunks.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(chunks[i].dump(), expected[i].dump()) << i;

  // What went out: the prompt untouched, the engine's model and limit, streaming, the key.
  const auto request = harness.api.requests().at(0);
  EXPECT_EQ(request.header("x-api-key"), "sk-secret-key");
  EXPECT_FALSE(request.header("authorization"));
  // Parsing and dumping again evens out spacing only; the order of the keys in the body is still
  // compared.
  EXPECT_EQ(Json::parse(request.body).dump(),
            R"({"max_tokens":8192,"messages":[{"content":" Say hello\n","role":"user"}],)"
            R"("model":"claude-sonnet-4-20250514","stream":true})");

  // Once complete, the query is gone from the table.
  ASSERT_TRUE(harness.wait_until_streams_end());
  EXPECT_EQ(harness.status().at("active_queries"), 0);
  // Cancelling a finished query is an error that names the identifier, not a silent success.
  EXPECT_EQ(harness.cancel(id), std::unexpected("Query not found or already completed: " + id));
}

TEST(Query, EachShapeOfReplyGivesItsChunks) {
  struct Case {
    const char* name;
    std::string body;
    Kinds kinds;
    Json complete;  // the closing chunk without its event_type and query_id
    // Set only in the rows whose kinds include "error"; the loop at the end of the test
    // dereferences it when such a chunk turns up.
    std::optional<std::string> error;
  };
  // The rows show which frame causes which chunk. message_stop comes from a message delta that
  // carries usage, and stream_end from the message's stop, so leaving out either frame drops just
  // its own chunk. An error event does not end the reading: in the fourth row the stop after it
  // still gives stream_end. stream_complete closes every row, even the one whose body holds
  // nothing but an error. Input tokens are not added up: 4 at the start and 4 in the delta close
  // as 4.
  const std::vector<Case> cases = {
      {"no text at all",
       frames::message_start("m1", 4, 0) + frames::message_delta_with_usage(4, 2) + frames::message_stop(),
       {"message_start", "message_stop", "stream_end", "stream_complete"},
       chunk_json({{"text", ""}, {"model", "m1"}, {"input_tokens", 4}, {"output_tokens", 2}})},
      {"a message delta without usage",
       frames::message_start("m1", 4, 1) + frames::text_block_start() + frames::text_delta("x") +
           frames::block_stop() + frames::message_delta_without_usage() + frames::ping() + frames::message_stop(),
       {"message_start", "text_delta", "stream_end", "stream_complete"},
       chunk_json({{"text", "x"}, {"model", "m1"}, {"input_tokens", 4}, {"output_tokens", 1}})},
      {"no message start: no model",
       frames::text_block_start() + frames::text_delta("y") + frames::message_stop(),
       {"text_delta", "stream_end", "stream_complete"},
       chunk_json({{"text", "y"}, {"input_tokens", 0}, {"output_tokens", 0}})},
      {"an error event with type and message",
       frames::message_start("m1", 1, 1) +
           sse("error", R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})") +
           frames::message_stop(),
       {"message_start", "error", "stream_end", "stream_complete"},
       chunk_json({{"text", ""}, {"model", "m1"}, {"input_tokens", 1}, {"output_tokens", 1}}),
       "overloaded_error: Overloaded"},
      {"an error event without type or message",
       sse("error", R"({"type":"error","error":{}})"),
       {"error", "stream_complete"},
       chunk_json({{"text", ""}, {"input_tokens", 0}, {"output_tokens", 0}}),
       "unknown: Unknown error"},
      {"events after the message's stop are not the page's",
       ordinary_reply({"a"}) + frames::text_block_start() + frames::text_delta("late") + frames::message_stop(),
       {"message_start", "text_delta", "message_stop", "stream_end", "stream_complete"},
       chunk_json({{"text", "a"}, {"model", "m1"}, {"input_tokens", 3}, {"output_tokens", 6}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new harness for each row keeps the recorded chunks and the scripted reply of one case out
    // of the next.
    EngineHarness harness;
    harness.api_answers(event_stream(c.body));
    harness.initialize_against_api();
    const std::string id = EngineHarness::query_id_of(harness.query("q"));
    ASSERT_TRUE(harness.events.wait_for(id, "stream_complete"));
    EXPECT_EQ(harness.events.kinds_of(id), c.kinds);

    // The identifier is random, so it is taken out before the comparison, together with the kind
    // that was already checked. The remaining keys keep their order.
    Json complete = harness.events.chunks_of(id).back();
    complete.erase("event_type");
    complete.erase("query_id");
    EXPECT_EQ(complete.dump(), c.complete.dump());
    for (const auto& chunk : harness.events.chunks_of(id)) {
      if (chunk.at("event_type") != "error") continue;
      EXPECT_EQ(chunk.dump(), chunk_json({{"event_type", "error"}, {"query_id", id}, {"error", *c.error}}).dump());
    }
  }
}

TEST(Query, ABodyCutOffMidStreamEndsWithAStreamErrorChunk) {
  EngineHarness harness;
  auto reply = event_stream(frames::message_start("m1", 2, 1) + frames::text_block_start() + frames::text_delta("par"));
  // The head promises 500 bytes more than the pieces hold. The server closes after the last piece,
  // so the client sees a body that ends too early instead of a finished reply.
  reply.announced_length = reply.body_size() + 500;  // the server closes with the rest unsent
  harness.api_answers(reply);
  harness.initialize_against_api();

  const std::string id = EngineHarness::query_id_of(harness.query("q"));
  ASSERT_TRUE(harness.events.wait_for(id, "stream_complete"));
  // There is no stream_end, because the message's stop never came, yet stream_complete still
  // follows the error.
  EXPECT_EQ(harness.events.kinds_of(id), (Kinds{"message_start", "text_delta", "error", "stream_complete"}));
  const auto chunks = harness.events.chunks_of(id);
  // Only the prefix is compared; what comes after it is not fixed by this test.
  EXPECT_TRUE(chunks[2].at("error").get<std::string>().starts_with("stream_error: HTTP error: "))
      << chunks[2].dump();
  // Text received before the break is kept and handed over in the closing chunk.
  EXPECT_EQ(chunks[3].at("text"), "par");
  ASSERT_TRUE(harness.wait_until_streams_end());
  EXPECT_EQ(harness.status().at("active_queries"), 0);
}

TEST(Query, ARequestThatFailsIsTakenOutOfTheTable) {
  struct Case {
    const char* name;
    fakes::ScriptedResponse reply;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"rejected key",
       fakes::ScriptedResponse::text(
           401, R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})",
           "application/json"),
       "API request failed: Authentication error: invalid x-api-key"},
      {"server error", fakes::ScriptedResponse::text(500, "boom"), "API request failed: API error 500: boom"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineHarness harness;
    // The test body never opens this gate, so the first reply stays unfinished during all the
    // checks below.
    Gate held;
    // The first query keeps streaming, so the table is not empty when the second one fails.
    const auto streaming = event_stream({fakes::BodyPiece{.data = frames::message_start("m1", 1, 1)},
                                         fakes::BodyPiece{.data = frames::message_stop(), .gate = held.future()}});
    // Handlers run on the server's connection threads, hence the atomic. The shared pointer lets
    // the handler, which captures by value, hold the counter together with its own copies of both
    // replies.
    auto turn = std::make_shared<std::atomic<int>>(0);
    harness.api.on("POST", std::string(messages_path), [=, failure = c.reply](const fakes::RecordedRequest&) {
      // fetch_add returns the count before the increment: 0 for the first request, which gets the
      // held stream, and 1 for the second, which gets the failure.
      return turn->fetch_add(1) == 0 ? streaming : failure;
    });
    harness.initialize_against_api("sk-never-shown");
    const std::string streaming_id = EngineHarness::query_id_of(harness.query("first"));
    ASSERT_EQ(harness.status().at("active_queries"), 1);

    const auto failed = harness.query("hello");
    // A refusal before the stream begins comes back as the query's own error, not as a chunk.
    EXPECT_EQ(failed, std::unexpected(c.message));
    EXPECT_EQ(failed.error().find("sk-never-shown"), std::string::npos);
    // The count is still 1, not 0 or 2: the failed query was removed and the streaming one was
    // left alone.
    EXPECT_EQ(harness.status().at("active_queries"), 1);
    // The failed query must leave no chunk behind, so each recorded chunk has to carry the first
    // query's identifier.
    for (const auto& chunk : harness.events.chunks()) EXPECT_EQ(chunk.at("query_id"), streaming_id);
  }
}

TEST(Query, RetryWaitsGoThroughTheEnginesClockAndAreShownAsNotices) {
  EngineHarness harness;
  // The retry-after value of 3 is what the recorded sleep is checked against further down, so the
  // two have to change together.
  auto busy = fakes::ScriptedResponse::text(429, "{}", "application/json").with_header("retry-after", "3");
  auto turn = std::make_shared<std::atomic<int>>(0);
  const auto good = event_stream(ordinary_reply({"ok"}));
  harness.api.on("POST", std::string(messages_path), [=](const fakes::RecordedRequest&) {
    return turn->fetch_add(1) == 0 ? busy : good;
  });
  harness.initialize_against_api();
  const std::string id = EngineHarness::query_id_of(harness.query("q"));
  ASSERT_TRUE(harness.events.wait_for(id, "stream_complete"));
  // Exactly one sleep of three seconds is expected, as the harness's clock recorded it. A wait
  // that went round that clock would leave this list empty.
  EXPECT_EQ(harness.clock.sleeps, (std::vector<platform::Clock::Duration>{std::chrono::seconds(3)}));
  // One request met the 429 and one the good reply; a third would mean a retry after success.
  EXPECT_EQ(harness.api.request_count(), 2U);
  // The page heard of the wait before the reply began.
  EXPECT_EQ(harness.events.chunks_of(id).front().dump(),
            chunk_json({{"event_type", "notice"}, {"query_id", id}, {"text", "Retryable API error, backing off"}}).dump());
  EXPECT_EQ(harness.events.kinds_of(id).at(1), "message_start");
}

TEST(CancelQuery, ClosesTheConnectionOfASilentServerAndEndsWithOneStoppedChunk) {
  EngineHarness harness;
  // The rest of the reply waits far longer than the test runs: only a closed connection ends it.
  harness.api_answers(event_stream(
      {fakes::BodyPiece{.data = frames::message_start("m1", 4, 1) + frames::text_block_start() + frames::text_delta("Once")},
       fakes::BodyPiece{.data = frames::text_delta(" upon") + frames::message_stop(), .delay = std::chrono::minutes(10)}}));
  harness.initialize_against_api();
  const std::string id = EngineHarness::query_id_of(harness.query("Tell a story"));
  // Cancelling only after the text has arrived makes the closing chunk predictable: "Once" is then
  // certain to be part of the collected text.
  ASSERT_TRUE(harness.events.wait_for(id, "text_delta"));
  EXPECT_EQ(harness.status().at("active_queries"), 1);
  // Without this check the wait for zero connections below could pass merely because none had been
  // opened.
  ASSERT_EQ(harness.api.open_connections(), 1U);

  EXPECT_EQ(harness.cancel(id), Json("Cancelled query: " + id));
  // Two seconds is far below the ten minutes the second piece waits, so passing means that the
  // client hung up. The server looks for that every few milliseconds while a piece is pending.
  EXPECT_TRUE(harness.api.wait_for_open_connections_at_most(0, std::chrono::seconds(2)));
  ASSERT_TRUE(harness.events.wait_for(id, "stream_complete"));
  ASSERT_TRUE(harness.wait_until_streams_end());

  // A cancelled query gives neither an error nor a stream_end chunk; the closing chunk alone tells
  // the page that it is over.
  EXPECT_EQ(harness.events.kinds_of(id), (Kinds{"message_start", "text_delta", "stream_complete"}));
  // The stopped key marks the cancelled end; the closing chunks of completed queries in the tests
  // above do not have it. The counts are those the message start reported, 4 and 1, since no later
  // usage arrived.
  EXPECT_EQ(harness.events.chunks_of(id).back().dump(),
            chunk_json({{"event_type", "stream_complete"}, {"query_id", id}, {"text", "Once"}, {"model", "m1"},
                        {"input_tokens", 4}, {"output_tokens", 1}, {"stopped", true}})
                .dump());
  EXPECT_EQ(harness.cancel(id), std::unexpected("Query not found or already completed: " + id));
  EXPECT_EQ(harness.status().at("active_queries"), 0);
}

TEST(Query, TheRequestCarriesTheConversationAndTheQuerysOwnSettings) {
  struct Case {
    const char* name;
    QueryParams params;
    std::string body;
  };
  const std::vector<streaming::ChatMessage> earlier = {{"user", "Hi"}, {"assistant", "Hello!"}};
  // The second row must give the same body as the first: empty strings and an empty conversation
  // neither replace the defaults nor add a system key. In the third, the earlier messages come
  // first and in order, and the prompt is appended as the last user message.
  const std::vector<Case> cases = {
      {"prompt alone", QueryParams{.prompt = "Q"},
       R"({"max_tokens":8192,"messages":[{"content":"Q","role":"user"}],"model":"claude-sonnet-4-20250514","stream":true})"},
      {"empty overrides count as none",
       QueryParams{.prompt = "Q", .model = "", .system_prompt = "", .conversation = std::vector<streaming::ChatMessage>{}},
       R"({"max_tokens":8192,"messages":[{"content":"Q","role":"user"}],"model":"claude-sonnet-4-20250514","stream":true})"},
      {"everything",
       QueryParams{.prompt = "And now?", .model = "claude-x", .max_tokens = 100, .system_prompt = "Be brief.",
                   .conversation = earlier},
       R"({"max_tokens":100,"messages":[{"content":"Hi","role":"user"},{"content":"Hello!","role":"assistant"},)"
       R"({"content":"And now?","role":"user"}],"model":"claude-x","stream":true,"system":"Be brief."})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineHarness harness;
    harness.api_answers(event_stream(ordinary_reply({"ok"})));
    harness.initialize_against_api();
    const std::string id = EngineHarness::query_id_of(harness.query(c.params));
    ASSERT_TRUE(harness.events.wait_for(id, "stream_complete"));
    // The body is compared as a whole, so an extra key fails the case just as a missing one does.
    EXPECT_EQ(Json::parse(harness.api.requests().at(0).body).dump(), c.body);
  }
}

TEST(Query, TwoQueriesSendOneAtATimeThenStreamTogether) {
  EngineHarness harness;
  // Three gates fix the order of events: this one holds the first reply's status line, first_rest
  // the remainder of that reply after its message start, and second_body the whole body of the
  // second reply.
  Gate first_status;
  Gate first_rest;
  Gate second_body;
  auto turn = std::make_shared<std::atomic<int>>(0);
  const auto first_reply = event_stream(
      {fakes::BodyPiece{.data = frames::message_start("m1", 1, 1)},
       fakes::BodyPiece{.data = frames::text_block_start() + frames::text_delta("one") + frames::message_stop(),
                        .gate = first_rest.future()}});
  const auto second_reply =
      event_stream({fakes::BodyPiece{.data = ordinary_reply({"two"}), .gate = second_body.future()}});
  // The handler may block here because the server runs it on the connection's own thread and
  // without holding its lock, so other connections are still accepted and served. The gate and the
  // counter are captured by reference and are locals of this test.
  harness.api.on("POST", std::string(messages_path), [&, first_reply, second_reply](const fakes::RecordedRequest&) {
    if (turn->fetch_add(1) > 0) return second_reply;
    first_status.wait();  // the first reply's status line waits for the test
    return first_reply;
  });
  harness.initialize_against_api();

  auto first = harness.start_query("first");
  // The second query may start only once the first request has arrived. Otherwise the second could
  // reach the server first and take the reply meant for the other.
  ASSERT_TRUE(harness.api.wait_for_requests(1, patience));
  auto second = harness.start_query("second");
  // The second waits for the engine, held by the first until its status arrives.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // The count of waiters is polled, as nothing signals its change. The deadline ends the loop if
  // the second query never queues up, and the assertion below then reports it.
  while (harness.state.engine.mutex().waiting() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(harness.state.engine.mutex().waiting(), 1U);
  EXPECT_EQ(harness.api.request_count(), 1U);
  // A wait of zero seconds only looks at the future: the second query must not have an answer yet.
  EXPECT_EQ(second.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  first_status.open();
  const std::string first_id = EngineHarness::query_id_of(EngineHarness::answer_of(first));
  ASSERT_TRUE(harness.events.wait_for(first_id, "message_start"));
  // The second answer arrives although its body is still held, because the server sends the head
  // before it waits for the first piece's gate.
  const std::string second_id = EngineHarness::query_id_of(EngineHarness::answer_of(second));
  EXPECT_EQ(harness.api.request_count(), 2U);

  // The second streams to its end while the first is still streaming.
  second_body.open();
  // Waiting for the second query's end before opening first_rest is what makes the order checked
  // below certain; opening both gates together would let the chunks mix freely.
  ASSERT_TRUE(harness.events.wait_for(second_id, "stream_complete"));
  first_rest.open();
  ASSERT_TRUE(harness.events.wait_for(first_id, "stream_complete"));

  std::vector<std::string> order;
  for (const auto& chunk : harness.events.chunks()) {
    // Random identifiers become "1:" and "2:", so the interleaving can be written down as plain
    // text.
    order.push_back((chunk.at("query_id") == first_id ? "1:" : "2:") + chunk.at("event_type").get<std::string>());
  }
  // The first query has no message_stop entry because its reply contains no message delta with
  // usage; the second uses the ordinary reply, which does.
  EXPECT_EQ(order, (Kinds{"1:message_start", "2:message_start", "2:text_delta", "2:message_stop", "2:stream_end",
                          "2:stream_complete", "1:text_delta", "1:stream_end", "1:stream_complete"}));
  ASSERT_TRUE(harness.wait_until_streams_end());
  EXPECT_EQ(harness.status().at("active_queries"), 0);
}

}  // namespace
}  // namespace loomi::engine::testing

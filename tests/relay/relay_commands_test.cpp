// The relay commands: how a relay answer is replayed to the page as stream chunks, the answer
// record, every failure text with the chunks that precede it, and argument reading through the
// command table.

#include <gtest/gtest.h>

#include <regex>

#include <spdlog/sinks/ringbuffer_sink.h>

#include "../app/memory_secret_store.hpp"
#include "../app/test_support.hpp"
#include "logging/logging.hpp"
#include "startup/core.hpp"
#include "relay/relay_endpoints.hpp"
#include "relay_harness.hpp"

namespace loomi::relay {
namespace {

using namespace std::chrono_literals;
using fakes::RecordedRequest;
using fakes::ScriptedResponse;
using testing::json_reply;
using testing::prompt_params;
using testing::RelayHarness;

// The count is of units, not bytes: a multi-byte unit repeated 60 times gives 60 characters but
// more than 60 bytes. Zero times gives an empty string.
std::string repeat(std::string_view unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// Accepts only the lower-case form of a version 4 UUID: the third group must start with 4 and the
// fourth with 8, 9, a or b. `regex_match` has to cover the whole text, so extra characters before
// or after the id fail too.
bool is_query_id(const std::string& text) {
  static const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  return std::regex_match(text, uuid);
}

// The text falls into pieces of 60, 60 and 10 characters: 59 "a" plus "é", then "€" plus 58 "b"
// plus "😀", then "ж" plus 9 "c". With the start, stop and complete chunks that makes six events.
TEST(QuorvexQuery, ReplaysTheReplyInTimedPiecesOfSixtyCharacters) {
  RelayHarness harness;
  // 130 characters with multi-byte characters on both sides of both cuts.
  const std::string text = repeat("a", 59) + "é" + "€" + repeat("b", 58) + "😀" + "ж" + repeat("c", 9);
  // The optional reply fields are all filled with distinct values, so a value copied into the
  // wrong field of a chunk or of the answer shows up.
  Json reply = {{"success", true},       {"response", text},         {"model", "claude-x"},
                {"provider", "anthropic"}, {"usage", {{"input_tokens", 11}, {"output_tokens", 22}}},
                {"api_cost", 0.25},        {"remaining_credits", 97.5}, {"duration_ms", 1234}};
  harness.primary_answers("/v2/chat", json_reply(200, reply.dump()));

  auto outcome = harness.query(prompt_params("Hello"));
  ASSERT_TRUE(outcome.has_value()) << outcome.error();

  const auto events = harness.events.events();
  // Fatal on purpose: the lines below index events 0 to 5 directly.
  ASSERT_EQ(events.size(), 6U);
  const std::string id = (*outcome)["query_id"];
  EXPECT_TRUE(is_query_id(id)) << id;
  for (const auto& event : events) {
    EXPECT_EQ(event.name, "stream-chunk");
    EXPECT_EQ(event.payload["query_id"], id);
  }
  // Chunks are compared as dumped text rather than field by field, so the order of the keys and
  // the absence of additional ones are checked as well.
  const auto chunk = [&](std::size_t i) { return events[i].payload.dump(); };
  const std::string q = R"("query_id":")" + id + R"(")";
  // The start chunk goes out with the fixed name "quorvex-api"; the model named by the reply
  // appears only in the final chunk and in the answer.
  EXPECT_EQ(chunk(0), R"({"event_type":"message_start",)" + q + R"(,"model":"quorvex-api"})");
  EXPECT_EQ(chunk(1), R"({"event_type":"text_delta",)" + q + R"(,"text":")" + repeat("a", 59) + "é\"}");
  EXPECT_EQ(chunk(2), R"({"event_type":"text_delta",)" + q + R"(,"text":"€)" + repeat("b", 58) + "😀\"}");
  EXPECT_EQ(chunk(3), R"({"event_type":"text_delta",)" + q + R"(,"text":"ж)" + repeat("c", 9) + "\"}");
  EXPECT_EQ(chunk(4), R"({"event_type":"message_stop",)" + q + R"(,"input_tokens":11,"output_tokens":22})");
  // The last chunk repeats the whole text uncut, so a listener can take the reply from it without
  // joining the pieces.
  EXPECT_EQ(chunk(5), R"({"event_type":"stream_complete",)" + q + R"(,"text":")" + text +
                          R"(","model":"claude-x","input_tokens":11,"output_tokens":22})");

  // Each piece is followed by a 15 ms pause; nothing else waits.
  std::vector<std::chrono::milliseconds> at;
  for (const auto& event : events) at.push_back(event.at);
  // The start and the first piece both go out at 0 ms because the pause comes after a piece. The
  // third piece at 30 ms has its pause too, which puts the stop and complete chunks at 45 ms.
  EXPECT_EQ(at, (std::vector<std::chrono::milliseconds>{0ms, 0ms, 15ms, 30ms, 45ms, 45ms}));
  EXPECT_EQ(harness.clock.sleeps, (std::vector<std::chrono::milliseconds>{15ms, 15ms, 15ms}));

  // The answer flattens `usage` into two counts and adds the provider, cost, credits and duration,
  // which no chunk carries.
  EXPECT_EQ(outcome->dump(), R"({"query_id":")" + id + R"(","response":")" + text +
                                 R"(","model":"claude-x","provider":"anthropic","input_tokens":11,)"
                                 R"("output_tokens":22,"api_cost":0.25,"remaining_credits":97.5,"duration_ms":1234})");
}

// Captures what the relay logger writes during one query by hanging an in-memory sink on it. One
// line must report the chat, and no captured line may contain part of the key or of the prompt.
TEST(QuorvexQuery, AFinishedChatLeavesOneLogLineWithItsIdAndDurationNeverKeyOrPrompt) {
  RelayHarness harness;
  // The ring keeps the last 16 messages; older ones would drop out and escape the checks below.
  auto records = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
  auto relay_log = logging::logger("quorvex_loomi::relay");
  // The logger is fetched by name and shared with the code under test, so both the new sink and
  // the changed level outlast this test unless they are undone.
  relay_log->sinks().push_back(records);
  const auto level_before = relay_log->level();  // nothing is written before the log is installed
  // Debug level lets the sink also receive messages that a higher threshold would discard before
  // they reach it.
  relay_log->set_level(spdlog::level::debug);
  Json reply = {{"success", true}, {"response", repeat("x", 130)}};
  harness.primary_answers("/v2/chat", json_reply(200, reply.dump()));

  auto outcome = harness.query(prompt_params("a private prompt", "qvx_live_secretkey42"));
  // The sink and level are restored before the first fatal assertion, which would return from the
  // test and leave them in place for later tests. `pop_back` takes off the sink added above
  // because it is the last in the list.
  relay_log->sinks().pop_back();
  relay_log->set_level(level_before);
  ASSERT_TRUE(outcome.has_value()) << outcome.error();

  std::vector<std::string> lines;
  // The logger may write other lines during a query; only those about the chat have to number
  // exactly one.
  for (const auto& line : records->last_formatted()) {
    if (line.find("relay chat") != std::string::npos) lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 1U);
  // Three pieces of sixty characters: the fake clock has moved by three pauses of 15 ms.
  const std::string id = (*outcome)["query_id"];
  EXPECT_NE(lines[0].find("relay chat " + id + " complete in 45 ms"), std::string::npos) << lines[0];
  // Goes over every captured line again, not just the chat line. Searching for fragments of the
  // key and prompt also catches a shortened or partly masked copy.
  for (const auto& line : records->last_formatted()) {
    EXPECT_EQ(line.find("secretkey42"), std::string::npos) << line;
    EXPECT_EQ(line.find("private prompt"), std::string::npos) << line;
  }
}

// The history keeps its order and the prompt is appended as the last user message. Its surrounding
// spaces are sent unchanged, and the key travels in a header, not in the body.
TEST(QuorvexQuery, SendsTheConversationThenThePromptWithTheOptions) {
  RelayHarness harness;
  harness.primary_answers("/v2/chat", json_reply(200, R"({"response":"ok"})"));
  auto params = prompt_params("  Next question  ", "qvx_live_abc");
  params.conversation = std::vector<ChatMessage>{{"user", "Q1"}, {"assistant", "A1"}};
  params.system_prompt = "sys";
  params.max_tokens = 4096;
  auto outcome = harness.query(params);
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  ASSERT_EQ(harness.primary.request_count(), 1U);
  EXPECT_EQ(harness.primary.requests()[0].body,
            R"({"messages":[{"role":"user","content":"Q1"},{"role":"assistant","content":"A1"},)"
            R"({"role":"user","content":"  Next question  "}],"system":"sys","max_tokens":4096})");
  EXPECT_EQ(harness.primary.requests()[0].header("X-Api-Key"), "qvx_live_abc");
}

// Missing fields, explicit nulls and an empty `usage` object must all lead to the same result. The
// last row shows that `success` being false is no failure by itself when the reply has no `error`
// text.
TEST(QuorvexQuery, AbsentValuesGiveZeroCountsAndNulls) {
  struct Case {
    std::string reply;
    std::string text;
  };
  const std::vector<Case> cases = {
      {R"({"response":"Hi"})", "Hi"},
      {R"({"response":"Hi","usage":null,"model":null,"api_cost":null})", "Hi"},
      {R"({"response":"Hi","usage":{}})", "Hi"},
      {R"({"response":"Hi","usage":{"input_tokens":null,"output_tokens":null}})", "Hi"},
      {R"({"response":""})", ""},
      {R"({})", ""},
      {R"({"success":false,"response":null,"thinking":"t"})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    // A new harness for each row keeps the recorded events and requests of one case out of the
    // next.
    RelayHarness harness;
    harness.primary_answers("/v2/chat", json_reply(200, c.reply));
    auto outcome = harness.query(prompt_params("Hello"));
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    const std::string id = (*outcome)["query_id"];
    const std::string q = R"("query_id":")" + id + R"(")";
    std::vector<std::string> chunks;
    for (const auto& event : harness.events.events()) chunks.push_back(event.payload.dump());
    std::vector<std::string> expected = {R"({"event_type":"message_start",)" + q + R"(,"model":"quorvex-api"})"};
    // Empty text produces no piece at all, not an empty `text_delta`, so those rows expect three
    // chunks instead of four.
    if (!c.text.empty()) expected.push_back(R"({"event_type":"text_delta",)" + q + R"(,"text":")" + c.text + "\"}");
    expected.push_back(R"({"event_type":"message_stop",)" + q + R"(,"input_tokens":0,"output_tokens":0})");
    // An absent model is left out of the final chunk, while the answer below keeps the key with a
    // null value.
    expected.push_back(R"({"event_type":"stream_complete",)" + q + R"(,"text":")" + c.text +
                       R"(","input_tokens":0,"output_tokens":0})");
    EXPECT_EQ(chunks, expected);
    EXPECT_EQ(outcome->dump(), R"({"query_id":")" + id + R"(","response":")" + c.text +
                                   R"(","model":null,"provider":null,"input_tokens":0,"output_tokens":0,)"
                                   R"("api_cost":null,"remaining_credits":null,"duration_ms":null})");
  }
}

// A clock whose time jumps 160 s once the primary has received its first request, as if that
// attempt had taken that long.
class SlowFirstAttemptClock final : public platform::Clock {
 public:
  // Holds only a reference, so the server has to outlive the clock.
  explicit SlowFirstAttemptClock(const fakes::FakeHttpServer& server) : server_(server) {}
  // Time is derived from the server's request count instead of being stored: 0 s until the first
  // request arrives, 160 s from then on. The client therefore sees the whole jump within its first
  // attempt.
  TimePoint now() const override { return TimePoint{} + (server_.request_count() > 0 ? 160s : 0s); }
  // Records the wait and returns at once. Time does not advance here, so a wait shows only in
  // `sleeps`.
  boost::asio::awaitable<void> sleep(Duration duration) override {
    sleeps.push_back(duration);
    co_return;
  }
  std::vector<Duration> sleeps;

 private:
  const fakes::FakeHttpServer& server_;
};

// Each row scripts one status and body for the primary and a status for the fallback, then pins
// the exact error text and the kinds of chunk sent before it.
TEST(QuorvexQuery, EveryFailureHasItsTextAndItsChunks) {
  struct Case {
    std::string name;
    int primary_status;
    std::string primary_body;
    int fallback_status;
    std::string expected;  // {P} and {F} stand for the two base URLs
    std::vector<std::string> chunks;
    bool slow_first_attempt = false;
  };
  const std::string exhausted = "All inference endpoints failed: All endpoints exhausted: ";
  // 503 and 502 are tried three times per base URL, while 403, 401, 404, 501 and 400 end the query
  // at once. Those rows give the fallback status 200, so a client that wrongly moved on to it
  // would succeed and fail the test. An `error` chunk follows only where the reply could be parsed
  // and itself carries an error with no text.
  const std::vector<Case> cases = {
      {"every endpoint failing", 503, "busy", 502,
       exhausted + "{P}: HTTP 503; {P}: HTTP 503; {P}: HTTP 503; {F}: HTTP 502; {F}: HTTP 502; {F}: HTTP 502",
       {"message_start"}},
      {"403", 403, "denied", 200, "All inference endpoints failed: HTTP 403 from {P} \u2014 WAF/auth block",
       {"message_start"}},
      {"budget", 503, "", 200, "All inference endpoints failed: Retry budget exceeded", {"message_start"}, true},
      {"401", 401, R"({"error":"Invalid API key"})", 200, R"(API returned 401: {"error":"Invalid API key"})",
       {"message_start"}},
      {"404", 404, "not here", 200, "API returned 404: not here", {"message_start"}},
      {"501", 501, "", 200, "API returned 501: ", {"message_start"}},
      {"400", 400, "bad", 200, "API returned 400: bad", {"message_start"}},
      {"wrong type", 200, R"({"response":5})", 200,
       "Failed to parse response: field `response`: expected a string, found an integer \u2014 body: "
       R"({"response":5})",
       {"message_start"}},
      {"not an object", 200, "[1]", 200, "Failed to parse response: expected an object, found a list \u2014 body: [1]",
       {"message_start"}},
      {"bad usage", 200, R"({"usage":{"input_tokens":-1}})", 200,
       "Failed to parse response: field `usage`: field `input_tokens`: number out of range, expected an "
       R"(unsigned 64-bit integer — body: {"usage":{"input_tokens":-1}})",
       {"message_start"}},
      {"empty answer with an error", 200, R"({"success":false,"response":"","error":"Out of credits"})", 200,
       "Out of credits", {"message_start", "error"}},
      {"absent answer with an error", 200, R"({"error":"Model overloaded"})", 200, "Model overloaded",
       {"message_start", "error"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RelayHarness harness;
    harness.primary_answers("/v2/chat", json_reply(c.primary_status, c.primary_body));
    // The path is registered on the fallback for every row, with a body that would be a valid
    // answer whenever the row's status is 200.
    harness.fallback.on("POST", "/production/v2/chat", [status = c.fallback_status](const RecordedRequest&) {
      return json_reply(status, R"({"response":"from the fallback"})");
    });
    SlowFirstAttemptClock slow(harness.primary);
    // A null override makes the harness use its own fake clock; only the budget row runs on the
    // slow one.
    auto outcome = harness.query(prompt_params("Hello"), c.slow_first_attempt ? &slow : nullptr);
    ASSERT_FALSE(outcome.has_value());
    std::string expected = c.expected;
    // The base URLs come from the servers of this row's harness, so the marks can only be filled
    // in here. Each search starts again from the beginning until the mark is gone: the first row
    // replaces "{P}" three times and then "{F}" three times. The 3 is the length of a mark.
    for (auto [mark, url] : {std::pair{"{P}", harness.primary_base()}, std::pair{"{F}", harness.fallback_base()}}) {
      for (auto at = expected.find(mark); at != std::string::npos; at = expected.find(mark)) expected.replace(at, 3, url);
    }
    EXPECT_EQ(outcome.error(), expected);
    EXPECT_EQ(harness.events.kinds(), c.chunks);
    // The error chunk carries the same text as the returned error, in a payload of exactly three
    // fields. `back()` relies on every row listing at least one chunk.
    if (c.chunks.back() == "error") {
      EXPECT_EQ(harness.events.events().back().payload["error"], expected);
      EXPECT_EQ(harness.events.events().back().payload.size(), 3U);
    }
    // One request and no wait: with 160 s already gone, the query gives up before it pauses for a
    // second attempt.
    if (c.slow_first_attempt) {
      EXPECT_EQ(harness.primary.request_count(), 1U);
      EXPECT_TRUE(slow.sleeps.empty());
    }
  }
}

// The start chunk is already out when the body turns out to be unreadable, and no error chunk
// follows it.
TEST(QuorvexQuery, ParseFailureQuotesAtMostFiveHundredBytesOfWholeCharacters) {
  // Not JSON; a two-byte character occupies bytes 499 and 500.
  const std::string body = "<" + repeat("a", 498) + "é" + repeat("z", 100);
  RelayHarness harness;
  harness.primary_answers("/v2/chat", json_reply(200, body));
  auto outcome = harness.query(prompt_params("Hello"));
  ASSERT_FALSE(outcome.has_value());
  const std::string& text = outcome.error();
  EXPECT_TRUE(text.starts_with("Failed to parse response: ")) << text;
  // The "<" and 498 "a" fill bytes 0 to 498. A cut after 500 bytes would keep only the first half
  // of "é", so the excerpt stops at 499 bytes.
  const std::string tail = " \u2014 body: " + body.substr(0, 499);
  EXPECT_TRUE(text.ends_with(tail)) << text;
  // The parser's own message stands between the prefix and the excerpt. Its wording is left open;
  // it only must not be empty.
  EXPECT_GT(text.size(), std::string("Failed to parse response: ").size() + tail.size()) << "the reader's text";
  EXPECT_EQ(harness.events.kinds(), std::vector<std::string>{"message_start"});
}

// The prompt is checked before the key: with both missing, as in the third row, the prompt's
// message wins. The ideographic space U+3000 counts as blank.
TEST(QuorvexQuery, BadInputFailsBeforeAnyChunkOrRequest) {
  struct Case {
    std::string prompt;
    std::string key;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{{"", "qvx_live_k", "Prompt cannot be empty"},
                                         {" \n\t\u3000", "qvx_live_k", "Prompt cannot be empty"},
                                         {"   ", "", "Prompt cannot be empty"},
                                         {"Hello", "", "Quorvex API key is required"}}) {
    SCOPED_TRACE(c.expected);
    RelayHarness harness;
    // The primary would answer successfully, so a check made too late would show up as a request
    // or as chunks.
    harness.primary_answers("/v2/chat", json_reply(200, R"({"response":"x"})"));
    auto outcome = harness.query(prompt_params(c.prompt, c.key));
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), c.expected);
    // Even the start chunk must not have been sent, unlike in the failures that occur after the
    // query has begun.
    EXPECT_TRUE(harness.events.events().empty());
    EXPECT_EQ(harness.primary.request_count(), 0U);
  }
}

// Taking the "/v2" ending off this URL leaves nothing, and the empty base is still tried as the
// primary instead of being replaced by the configured one.
TEST(QuorvexQuery, AnApiUrlOfV2AloneLeavesAnEmptyPrimaryAndTheFallbackAnswers) {
  RelayHarness harness;
  harness.fallback.on("POST", "/production/v2/chat", [](const RecordedRequest&) {
    return json_reply(200, R"({"response":"fallback here"})");
  });
  auto params = prompt_params("Hello");
  params.api_url = "/v2";
  auto outcome = harness.query(params);
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ((*outcome)["response"], "fallback here");
  EXPECT_EQ(harness.fallback.request_count(), 1U);
  EXPECT_EQ(harness.primary.request_count(), 0U);
  // Three failed attempts on the empty primary: waits of 1 s and 2 s, then the reply's pause.
  EXPECT_EQ(harness.clock.sleeps, (std::vector<std::chrono::milliseconds>{1000ms, 2000ms, 15ms}));
}

// The given URL already ends in "/v2/". That ending is removed before "/v2/chat" is added, so the
// request reaches "/custom/v2/chat" and not a path with "v2" twice.
TEST(QuorvexQuery, AnApiUrlReplacesThePrimary) {
  RelayHarness harness;
  fakes::FakeHttpServer other;
  other.on("POST", "/custom/v2/chat", [](const RecordedRequest&) { return json_reply(200, R"({"response":"other"})"); });
  auto params = prompt_params("Hello");
  params.api_url = other.url("/custom/v2/");
  auto outcome = harness.query(params);
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ((*outcome)["response"], "other");
  // The counts are unsigned, so a sum of zero means that neither configured server was contacted.
  EXPECT_EQ(harness.primary.request_count() + harness.fallback.request_count(), 0U);
}

// Through the command table, as the page calls the commands.
class RelayCommands : public ::testing::Test {
 protected:
  // The fixture is built anew for each test, so the routes are fresh and the request count starts
  // at zero.
  RelayCommands() {
    server_.on("POST", "/production/v2/chat", [](const RecordedRequest&) {
      return json_reply(200, R"({"response":"Hi there","model":"m","usage":{"input_tokens":1,"output_tokens":2}})");
    });
    server_.on("POST", "/production/v2/validate-key", [](const RecordedRequest& request) {
      // Only the key "good" is accepted; a missing or different key header gets the 401 reply.
      return request.header("X-Api-Key") == "good" ? json_reply(200, R"({"valid":true})")
                                                    : json_reply(401, R"({"error":"Invalid API key"})");
    });
  }

  // Builds a complete core for each call, with the relay URL coming from the environment. The core
  // ends with the call, while the server and the caller's event sink live on, so requests and
  // events can be inspected afterwards. The URL's trailing slash must not end up doubled in
  // request paths.
  app::CommandOutcome call(std::string_view name, const Json& arguments, testing::RecordingEventSink& events) {
    platform::MapEnvironment environment({{"QUORVEX_RELAY_URL", server_.url("/production/")}});
    startup::Core core(environment, events, testing::memory_secret_store());
    return testing::call(core.router(), name, arguments);
  }

  fakes::FakeHttpServer server_;
};

// A null `api_url` counts as not given, so the configured relay is used. The unknown fields
// `extra` and `temperature` are accepted and dropped instead of failing the call.
TEST_F(RelayCommands, QueryGoesToTheConfiguredRelayAndStreamsBeforeAnswering) {
  testing::RecordingEventSink events;
  const Json arguments = {{"params", {{"prompt", "Hi"}, {"api_key", "good"}, {"api_url", nullptr},
                                      {"conversation", Json::array({{{"role", "user"}, {"content", "a"}, {"extra", 1}}})},
                                      {"temperature", 0.5}}}};
  auto outcome = call("quorvex_query", arguments, events);
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  std::vector<std::string> kinds;
  for (const auto& [name, payload] : events.events()) {
    EXPECT_EQ(name, "stream-chunk");
    kinds.push_back(payload["event_type"]);
  }
  // "Hi there" is shorter than 60 characters, so there is a single piece.
  EXPECT_EQ(kinds, (std::vector<std::string>{"message_start", "text_delta", "message_stop", "stream_complete"}));
  EXPECT_EQ((*outcome)["response"], "Hi there");
  EXPECT_EQ((*outcome)["output_tokens"], 2);
  ASSERT_EQ(server_.request_count(), 1U);
  // Neither unknown field is passed on, and the options that were not given add no keys.
  EXPECT_EQ(server_.requests()[0].body,
            R"({"messages":[{"role":"user","content":"a"},{"role":"user","content":"Hi"}]})");
}

TEST_F(RelayCommands, ArgumentsThatDoNotDecodeAreRejectedBeforeAnyChunk) {
  // In order: no `params` at all, no key, a message without content, a negative token limit, and a
  // string where an object is expected.
  const std::vector<Json> rejected = {
      Json::object(),
      {{"params", {{"prompt", "Hi"}}}},
      {{"params", {{"prompt", "Hi"}, {"api_key", "good"}, {"conversation", Json::array({{{"role", "user"}}})}}}},
      {{"params", {{"prompt", "Hi"}, {"api_key", "good"}, {"max_tokens", -1}}}},
      {{"params", "Hi"}},
  };
  for (const auto& arguments : rejected) {
    SCOPED_TRACE(arguments.dump());
    testing::RecordingEventSink events;
    auto outcome = call("quorvex_query", arguments, events);
    ASSERT_FALSE(outcome.has_value());
    // The wording of the error is left open, but it has to name both the command and the argument
    // that failed.
    EXPECT_NE(outcome.error().find("quorvex_query"), std::string::npos) << outcome.error();
    EXPECT_NE(outcome.error().find("params"), std::string::npos) << outcome.error();
    EXPECT_TRUE(events.events().empty());
  }
  // The server is shared by all rows, so one check after the loop covers every call.
  EXPECT_EQ(server_.request_count(), 0U);
}

// This command takes its arguments at the top level in camel case, not inside `params`. `apiUrl`
// may be null or left out, but `apiKey` is required.
TEST_F(RelayCommands, ValidateKey) {
  testing::RecordingEventSink events;
  auto good = call("quorvex_validate_key", {{"apiKey", "good"}, {"apiUrl", nullptr}}, events);
  ASSERT_TRUE(good.has_value()) << good.error();
  EXPECT_EQ(*good, Json("valid"));
  auto bad = call("quorvex_validate_key", {{"apiKey", "bad"}}, events);
  ASSERT_FALSE(bad.has_value());
  // The body of the 401 reply is quoted unchanged after the prefix.
  EXPECT_EQ(bad.error(), R"(Key validation failed: {"error":"Invalid API key"})");
  auto missing = call("quorvex_validate_key", {{"apiUrl", "x"}}, events);
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().find("apiKey"), std::string::npos) << missing.error();
  // Two requests for three calls: the one without a key fails while its arguments are read.
  // Validation emits no events, whatever its result.
  EXPECT_EQ(server_.request_count(), 2U);
  EXPECT_EQ(server_.requests()[0].target, "/production/v2/validate-key");
  EXPECT_TRUE(events.events().empty());
}

// The reported URL is the normalised one: "/production/" from the environment comes back without
// its final slash.
TEST_F(RelayCommands, RelayInfoTellsTheBaseUrlsInEffect) {
  testing::RecordingEventSink events;
  auto configured = call("quorvex_relay_info", Json::object(), events);
  ASSERT_TRUE(configured.has_value());
  // QUORVEX_RELAY_URL is the only relay in effect: no fallback behind it.
  EXPECT_EQ(configured->dump(),
            R"({"primary_base_url":")" + server_.url("/production") + R"(","fallback_base_url":null})");

  // With an empty environment both built-in URLs apply, so this is the case in which a fallback is
  // reported.
  platform::MapEnvironment plain;
  startup::Core core(plain, events, testing::memory_secret_store());
  auto builtin = testing::call(core.router(), "quorvex_relay_info");
  ASSERT_TRUE(builtin.has_value());
  EXPECT_EQ((*builtin)["primary_base_url"], std::string(builtin_primary_base_url));
  EXPECT_EQ((*builtin)["fallback_base_url"], std::string(builtin_fallback_base_url));
}

}  // namespace
}  // namespace loomi::relay

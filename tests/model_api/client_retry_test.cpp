// The client against a loopback server: what it sends, when it tries again and how long it
// waits (through a sleep that only records), and which error it ends with.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <optional>
#include <string>
#include <vector>

#include "client_test_support.hpp"
#include "event_printer.hpp"
#include "loomi/model_api/request_json.hpp"
#include "loomi/model_api/sse_event_reader.hpp"
#include "run_coroutines.hpp"

namespace loomi::model_api {
namespace {

using namespace std::chrono_literals;
using fakes::FakeHttpServer;
using fakes::ScriptedResponse;
using testing::answer_in_turn;
using testing::event_stream;
using testing::KeptWarning;
using testing::read_stream;
using testing::RecordingHooks;
using testing::short_reply_body;
using Outcome = std::expected<std::vector<StreamEvent>, ClaudeError>;

constexpr std::string_view overloaded_body =
    R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})";

struct ClientRun {
  Outcome outcome;
  std::vector<std::chrono::milliseconds> waits;
  std::vector<KeptWarning> warnings;
};

ClientRun run_against(ClientConfig config) {
  boost::asio::io_context io;
  RecordingHooks recording;
  auto client = AnthropicClient::create(std::move(config), io.get_executor(), recording.hooks());
  if (!client) throw std::runtime_error(client.error());
  auto handler = std::make_shared<NullStreamHandler>();
  Outcome outcome = loomi::testing::run(io, read_stream(*client, handler));
  return {std::move(outcome), recording.waits->all(), recording.warnings->all()};
}

ScriptedResponse busy(int status, std::optional<std::string> retry_after = std::nullopt) {
  auto reply = ScriptedResponse::text(status, std::string(overloaded_body), "application/json");
  if (retry_after) reply.with_header("retry-after", *retry_after);
  return reply;
}

KeptWarning warning(std::uint16_t status, std::uint32_t attempt, std::uint64_t wait_secs) {
  return {"Retryable API error, backing off", status, attempt, wait_secs};
}

TEST(ClientRetry, WaitsWhatRetryAfterSaysOrElseTheBackoff) {
  struct Case {
    const char* name;
    std::vector<std::optional<std::string>> retry_afters;  // one busy reply each, then success
    std::vector<std::chrono::milliseconds> waits;
  };
  const std::vector<Case> cases = {
      {"whole seconds", {"3"}, {3s}},
      {"the next wait without the header is the doubled backoff", {"3", std::nullopt}, {3s, 2s}},
      {"a plus sign", {"+2"}, {2s}},
      {"a fraction", {"1.5"}, {1s}},
      {"a negative number", {"-1"}, {1s}},
      {"an HTTP date", {"Wed, 21 Oct 2015 07:28:00 GMT"}, {1s}},
      {"a lone plus", {"+"}, {1s}},
      {"zero", {"0"}, {0s}},
      {"hours are capped at the longest backoff", {"86400"}, {60s}},
  };
  for (const auto& c : cases) {
    FakeHttpServer server;
    std::vector<ScriptedResponse> replies;
    for (const auto& value : c.retry_afters) replies.push_back(busy(429, value));
    replies.push_back(event_stream(short_reply_body()));
    server.on("POST", "/v1/messages", answer_in_turn(std::move(replies)));

    const ClientRun seen = run_against(testing::config_for(server));

    ASSERT_TRUE(seen.outcome.has_value()) << c.name << ": " << to_display_text(seen.outcome.error());
    EXPECT_EQ(*seen.outcome, read_sse_events(short_reply_body())) << c.name;
    EXPECT_EQ(seen.waits, c.waits) << c.name;
    EXPECT_EQ(server.request_count(), c.retry_afters.size() + 1) << c.name;
    ASSERT_EQ(seen.warnings.size(), c.waits.size()) << c.name;
    for (std::size_t i = 0; i < c.waits.size(); ++i) {
      const auto secs = std::chrono::duration_cast<std::chrono::seconds>(c.waits[i]).count();
      EXPECT_EQ(seen.warnings[i], warning(429, static_cast<std::uint32_t>(i + 1),
                                         static_cast<std::uint64_t>(secs)))
          << c.name;
    }
  }
}

TEST(ClientRetry, GivesUpAfterFiveRetriesWithWhatTheLastReplySaid) {
  struct Case {
    const char* name;
    ScriptedResponse reply;
    ClaudeError expected;
  };
  const std::vector<Case> cases = {
      {"529 with an error object", busy(529), {ClaudeError::ApiStatus{529, "Overloaded: Overloaded"}}},
      {"529 with plain text", ScriptedResponse::text(529, "try later"),
       {ClaudeError::ApiStatus{529, "try later"}}},
      {"429 with an error object", busy(429), {ClaudeError::RateLimited{}}},
  };
  for (const auto& c : cases) {
    FakeHttpServer server;
    server.on("POST", "/v1/messages", answer_in_turn({c.reply}));

    const ClientRun seen = run_against(testing::config_for(server));

    ASSERT_FALSE(seen.outcome.has_value()) << c.name;
    EXPECT_EQ(seen.outcome.error(), c.expected) << c.name;
    EXPECT_EQ(server.request_count(), 6u) << c.name;
    EXPECT_EQ(seen.waits, (std::vector<std::chrono::milliseconds>{1s, 2s, 4s, 8s, 16s})) << c.name;
    const auto status = static_cast<std::uint16_t>(c.reply.status);
    EXPECT_EQ(seen.warnings, (std::vector<KeptWarning>{warning(status, 1, 1), warning(status, 2, 2),
                                                      warning(status, 3, 4), warning(status, 4, 8),
                                                      warning(status, 5, 16)}))
        << c.name;
  }
}

TEST(ClientRetry, TheBackoffStopsGrowingAtItsCeiling) {
  FakeHttpServer server;
  server.on("POST", "/v1/messages", answer_in_turn({busy(529)}));
  auto config = testing::config_for(server);
  config.max_retries = 8;

  const ClientRun seen = run_against(config);

  EXPECT_EQ(seen.waits,
            (std::vector<std::chrono::milliseconds>{1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s}));
  EXPECT_EQ(server.request_count(), 9u);
}

TEST(ClientFailure, OtherStatusesFailAtOnceWithTheirBody) {
  struct Case {
    const char* name;
    ScriptedResponse reply;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"401 with an error object",
       ScriptedResponse::text(
           401, R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})",
           "application/json"),
       "Authentication error: invalid x-api-key"},
      {"401 with plain text", ScriptedResponse::text(401, "Unauthorized"),
       "API error 401: Unauthorized"},
      {"500", busy(500), "API error 500: Overloaded"},
      {"400 with an empty body", ScriptedResponse::text(400, ""), "API error 400: "},
  };
  for (const auto& c : cases) {
    FakeHttpServer server;
    server.on("POST", "/v1/messages", answer_in_turn({c.reply}));

    const ClientRun seen = run_against(testing::config_for(server));

    ASSERT_FALSE(seen.outcome.has_value()) << c.name;
    EXPECT_EQ(to_display_text(seen.outcome.error()), c.text) << c.name;
    EXPECT_EQ(server.request_count(), 1u) << c.name;
    EXPECT_TRUE(seen.waits.empty()) << c.name;
    EXPECT_TRUE(seen.warnings.empty()) << c.name;
  }
}

TEST(ClientFailure, NoConnectionIsAnHttpErrorWithoutRetry) {
  ClientConfig config;
  {
    FakeHttpServer gone;
    config = testing::config_for(gone);
  }  // the port is closed again: nothing listens there now

  const ClientRun seen = run_against(config);

  ASSERT_FALSE(seen.outcome.has_value());
  const auto* http = std::get_if<ClaudeError::Http>(&seen.outcome.error().value);
  ASSERT_NE(http, nullptr) << to_display_text(seen.outcome.error());
  EXPECT_EQ(http->failure.kind, net::FailureKind::connect);
  EXPECT_TRUE(to_display_text(seen.outcome.error()).starts_with("HTTP error: "));
  EXPECT_TRUE(seen.waits.empty());
}

boost::asio::awaitable<Outcome> send_unwritable(const AnthropicClient& client) {
  auto request = testing::small_request();
  request.model = "m\xff";  // not UTF-8: the body cannot be written
  auto handler = std::make_shared<NullStreamHandler>();
  auto started = co_await client.create_message_stream(std::move(request), std::move(handler));
  if (!started) co_return std::unexpected(std::move(started.error()));
  co_return std::vector<StreamEvent>{};
}

TEST(ClientFailure, ARequestThatCannotBeWrittenIsAJsonErrorAndNothingIsSent) {
  FakeHttpServer server;
  server.on("POST", "/v1/messages", answer_in_turn({event_stream(short_reply_body())}));
  boost::asio::io_context io;
  auto client = AnthropicClient::create(testing::config_for(server), io.get_executor());
  ASSERT_TRUE(client.has_value());

  const Outcome outcome = loomi::testing::run(io, send_unwritable(*client));

  ASSERT_FALSE(outcome.has_value());
  EXPECT_TRUE(std::holds_alternative<ClaudeError::Json>(outcome.error().value))
      << to_display_text(outcome.error());
  EXPECT_TRUE(to_display_text(outcome.error()).starts_with("JSON error: "));
  EXPECT_EQ(server.request_count(), 0u);
}

TEST(ClientCreate, RefusesAnEmptyKey) {
  boost::asio::io_context io;
  ClientConfig config;
  auto client = AnthropicClient::create(config, io.get_executor());
  ASSERT_FALSE(client.has_value());
  EXPECT_EQ(client.error(),
            "Anthropic API key is required. Set ANTHROPIC_API_KEY or pass --api-key.");
}

TEST(ClientCreate, DefaultsAreThePublicServiceWithItsVersionAndBackoff) {
  const ClientConfig config;
  EXPECT_EQ(config.base_url, "https://api.anthropic.com");
  EXPECT_EQ(config.api_version, "2023-06-01");
  EXPECT_EQ(config.beta_features,
            "interleaved-thinking-2025-05-14,token-efficient-tools-2025-02-19,files-api-2025-04-14");
  EXPECT_EQ(config.initial_backoff, 1s);
  EXPECT_EQ(config.max_backoff, 60s);
  EXPECT_EQ(config.request_timeout, 600s);
  EXPECT_EQ(config.max_retries, 5u);
  EXPECT_FALSE(config.use_bearer_auth);
  EXPECT_TRUE(config.api_key.empty());
}

// Our own headers, in the order they arrived (the HTTP library adds Host and the like).
std::vector<std::pair<std::string, std::string>> own_headers(const fakes::RecordedRequest& request) {
  static const std::vector<std::string> ours = {"anthropic-version", "anthropic-beta",
                                                "content-type",      "accept",
                                                "x-api-key",         "authorization"};
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& header : request.headers) {
    std::string lower = header.name;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (std::find(ours.begin(), ours.end(), lower) != ours.end()) {
      found.emplace_back(lower, header.value);
    }
  }
  return found;
}

TEST(ClientRequest, SendsItsHeadersInOrderAndTheWrittenRequest) {
  struct Case {
    bool use_bearer_auth;
    std::pair<std::string, std::string> credential;
  };
  const std::vector<Case> cases = {
      {false, {"x-api-key", "test-key"}},
      {true, {"authorization", "Bearer test-key"}},
  };
  for (const auto& c : cases) {
    FakeHttpServer server;
    server.on("POST", "/v1/messages", answer_in_turn({event_stream(short_reply_body())}));
    auto config = testing::config_for(server);
    config.use_bearer_auth = c.use_bearer_auth;
    config.api_version = "2099-01-01";
    config.beta_features = "beta-a,beta-b";

    const ClientRun seen = run_against(config);

    ASSERT_TRUE(seen.outcome.has_value());
    ASSERT_EQ(server.request_count(), 1u);
    const auto request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v1/messages");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"anthropic-version", "2099-01-01"},
        {"anthropic-beta", "beta-a,beta-b"},
        {"content-type", "application/json"},
        {"accept", "text/event-stream"},
        c.credential};
    EXPECT_EQ(own_headers(request), expected);
    EXPECT_EQ(request.body, write_request_body(testing::small_request()).value());
  }
}

TEST(ClientRequest, EveryAttemptSendsTheSameRequest) {
  FakeHttpServer server;
  server.on("POST", "/v1/messages",
            answer_in_turn({busy(529), busy(429), event_stream(short_reply_body())}));

  const ClientRun seen = run_against(testing::config_for(server));

  ASSERT_TRUE(seen.outcome.has_value());
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  for (const auto& request : requests) {
    EXPECT_EQ(request.body, requests.front().body);
    EXPECT_EQ(own_headers(request), own_headers(requests.front()));
  }
}

TEST(ClientRequest, ATrailingSlashInTheBaseUrlIsKept) {
  FakeHttpServer server;
  server.set_fallback(answer_in_turn({event_stream(short_reply_body())}));
  auto config = testing::config_for(server);
  config.base_url += "/";

  const ClientRun seen = run_against(config);

  ASSERT_TRUE(seen.outcome.has_value());
  ASSERT_EQ(server.request_count(), 1u);
  EXPECT_EQ(server.requests().front().target, "//v1/messages");
}

}  // namespace
}  // namespace loomi::model_api

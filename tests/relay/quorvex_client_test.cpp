// The relay client against loopback servers: what goes over the wire, how replies and transport
// failures become results, key validation, and where the endpoints come from.

#include <gtest/gtest.h>

#include "platform/environment.hpp"
#include "relay/plain_http_guard.hpp"
#include "relay/quorvex_client.hpp"
#include "relay/relay_endpoints.hpp"
#include "relay_harness.hpp"

namespace loomi::relay {
namespace {

using fakes::RecordedRequest;
using fakes::ScriptedResponse;
using testing::json_reply;
using testing::RelayHarness;

// The base URLs, executor and clock all come from the harness, so requests go to its loopback
// servers. api_url is left unset by default, which keeps the primary and the fallback as the
// harness gives them.
QuorvexClient make_client(RelayHarness& harness, std::string key = "qvx_live_abc",
                          std::optional<std::string> api_url = std::nullopt) {
  auto client = QuorvexClient::create(std::move(key), api_url, harness.base_urls(), harness.executor(),
                                      harness.clock);
  EXPECT_TRUE(client.has_value());
  return std::move(*client);
}

// The parameters are taken by value, so the coroutine itself holds the client and the request for
// as long as the call is suspended, and a caller may pass temporaries.
boost::asio::awaitable<std::expected<ChatResponse, std::string>> chat_on(QuorvexClient client,
                                                                         ChatRequest request) {
  co_return co_await client.chat(std::move(request));
}

boost::asio::awaitable<std::expected<void, std::string>> validate_on(QuorvexClient client) {
  co_return co_await client.validate_key();
}

TEST(QuorvexClient, SendsTheFixedHeadersTheKeyAndTheRequestBody) {
  RelayHarness harness;
  harness.primary_answers("/v2/chat", json_reply(200, R"({"response":"hi"})"));
  struct Case {
    ChatRequest request;
    std::string body;
  };
  ChatRequest full;
  full.messages = {{"user", "first"}, {"assistant", "reply \"quoted\""}, {"user", "é?"}};
  full.system = "Be brief.";
  full.max_tokens = 256;
  ChatRequest bare;
  bare.messages = {{"user", "only"}};
  // An unset option leaves its key out of the body, while false is written as a value. Only the
  // setting of thinking separates this request from the bare one.
  ChatRequest thinking = bare;
  thinking.thinking = false;
  // The bodies are compared as text, so the order of the keys and the absence of spaces are part
  // of what is checked.
  const std::vector<Case> cases = {
      {full,
       R"({"messages":[{"role":"user","content":"first"},{"role":"assistant","content":"reply \"quoted\""},)"
       R"({"role":"user","content":"é?"}],"system":"Be brief.","max_tokens":256})"},
      {bare, R"({"messages":[{"role":"user","content":"only"}]})"},
      {thinking, R"({"messages":[{"role":"user","content":"only"}],"thinking":false})"},
  };
  // One harness serves all the cases and its requests add up, so case i must find i + 1 requests
  // and its own at index i.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].body);
    auto reply = harness.run(chat_on(make_client(harness, "qvx_live_secret"), cases[i].request));
    ASSERT_TRUE(reply.has_value()) << reply.error();
    ASSERT_EQ(harness.primary.request_count(), i + 1);
    const RecordedRequest sent = harness.primary.requests().at(i);
    EXPECT_EQ(sent.method, "POST");
    // The /production part comes from the base URL; the client adds only /v2/chat.
    EXPECT_EQ(sent.target, "/production/v2/chat");
    EXPECT_EQ(sent.body, cases[i].body);
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("X-Api-Key"), "qvx_live_secret");
    EXPECT_EQ(sent.header("X-Requested-With"), "Quorvex-Loomi");
    EXPECT_EQ(sent.header("User-Agent"), "Quorvex-Loomi/0.1.0");
    // The header lookup above would not show a repeated header, so the count makes sure that the
    // key is sent exactly once.
    EXPECT_EQ(sent.header_count("X-Api-Key"), 1U);
  }
  EXPECT_EQ(harness.fallback.request_count(), 0U);
}

TEST(QuorvexClient, ReadsEveryKeyOfTheReplyAndIgnoresUnknownOnes) {
  RelayHarness harness;
  // Unknown keys sit both at the top level and inside usage, and neither may fail the read.
  // remaining_credits is a whole number in the JSON but is read as a floating-point value, and a
  // null error becomes an absent one.
  harness.primary_answers(
      "/v2/chat",
      json_reply(200, R"({"success":true,"response":"Hello","thinking":"hmm","model":"m1","provider":"p1",)"
                      R"("usage":{"input_tokens":12,"output_tokens":34,"extra":1},"api_cost":0.5,)"
                      R"("remaining_credits":99,"error":null,"duration_ms":812,"unknown":[1,2]})"));
  ChatRequest request;
  request.messages = {{"user", "hi"}};
  auto reply = harness.run(chat_on(make_client(harness), request));
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(reply->success, true);
  EXPECT_EQ(reply->response, "Hello");
  EXPECT_EQ(reply->thinking, "hmm");
  EXPECT_EQ(reply->model, "m1");
  EXPECT_EQ(reply->provider, "p1");
  // Asserted, because the lines below reach into usage.
  ASSERT_TRUE(reply->usage.has_value());
  EXPECT_EQ(reply->usage->input_tokens, 12U);
  EXPECT_EQ(reply->usage->output_tokens, 34U);
  EXPECT_EQ(reply->api_cost, 0.5);
  EXPECT_EQ(reply->remaining_credits, 99.0);
  EXPECT_EQ(reply->error, std::nullopt);
  EXPECT_EQ(reply->duration_ms, 812U);
}

TEST(QuorvexClient, DecodesTheReplyByItsCharacterSet) {
  RelayHarness harness;
  // The bytes are single-byte text and not valid UTF-8, so reading them without regard to the
  // charset would not give these letters. Byte 80 is the euro sign in windows-1252 but a control
  // character in strict ISO-8859-1. Following the web's encoding rules, the label is therefore
  // read as windows-1252.
  harness.primary_answers("/v2/chat", ScriptedResponse::text(200, "{\"response\":\"caf\xE9 \x80\"}",
                                                             "application/json; charset=ISO-8859-1"));
  ChatRequest request;
  request.messages = {{"user", "hi"}};
  auto reply = harness.run(chat_on(make_client(harness), request));
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(reply->response, "café €");
}

// The fetcher alone: what cannot produce a status and body is an error text.
TEST(QuorvexHttpFetcher, TransportFailuresAreErrorTexts) {
  RelayHarness harness;
  auto transport = std::make_shared<net::Client>(harness.executor(), net::ClientOptions{});
  // The fetcher is used without the client and the failover around it, so each post is a single
  // attempt and its error text arrives without any prefix from those layers.
  QuorvexHttpFetcher fetcher("k", transport);

  ScriptedResponse cut_off = ScriptedResponse::text(200, "{\"response\":");
  // The server announces 1000 bytes but sends only the 12 of the cut-off JSON. The status line
  // arrives and the body then ends early, which is why this case has the body prefix and not the
  // request one.
  cut_off.announced_length = 1000;
  harness.primary.on("POST", "/cut", [cut_off](const RecordedRequest&) { return cut_off; });
  harness.primary.on("POST", "/teapot", [](const RecordedRequest&) { return ScriptedResponse::text(418, "short and stout"); });

  struct Case {
    std::string url;
    std::string prefix;
  };
  // The first three cases fail before any status arrives: an empty address, text that is no
  // address, and a port where the connection fails.
  const std::vector<Case> cases = {
      {"", "HTTP request failed: "},
      {"not a url", "HTTP request failed: "},
      {"http://127.0.0.1:1/production/v2/chat", "HTTP request failed: "},
      {harness.primary.url("/cut"), "Failed to read response body: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto result = harness.run(fetcher.post(c.url, {}, "{}"));
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().starts_with(c.prefix)) << result.error();
    // Strictly longer than the prefix, so an error that lost the underlying reason would fail
    // here.
    EXPECT_GT(result.error().size(), c.prefix.size()) << "the library's text follows";
  }
  // An unusual status is still an answer: the fetcher returns the code and body and leaves the
  // judgement to its callers.
  auto teapot = harness.run(fetcher.post(harness.primary.url("/teapot"), {{"X-Extra", "1"}}, "body"));
  ASSERT_TRUE(teapot.has_value());
  EXPECT_EQ(teapot->status, 418);
  EXPECT_EQ(teapot->body, "short and stout");
  const auto sent = harness.primary.requests().back();
  EXPECT_EQ(sent.header("X-Extra"), "1");
  EXPECT_EQ(sent.body, "body");
}

TEST(QuorvexClient, ValidateKeyPostsAnEmptyObjectAndAcceptsAny2xx) {
  // The values include both ends of the 2xx range. 204 comes with an empty body and the others
  // with text that is not JSON, so success must rest on the status without parsing the body.
  for (int status : {200, 201, 204, 299}) {
    SCOPED_TRACE(status);
    // A new harness for each status keeps the request count at one and the request at index 0.
    RelayHarness harness;
    harness.primary_answers("/v2/validate-key", json_reply(status, status == 204 ? "" : "whatever, not JSON"));
    auto result = harness.run(validate_on(make_client(harness, "qvx_live_key")));
    EXPECT_TRUE(result.has_value()) << result.error();
    ASSERT_EQ(harness.primary.request_count(), 1U);
    const auto sent = harness.primary.requests()[0];
    EXPECT_EQ(sent.target, "/production/v2/validate-key");
    EXPECT_EQ(sent.body, "{}");
    EXPECT_EQ(sent.header("X-Api-Key"), "qvx_live_key");
    EXPECT_EQ(sent.header("X-Requested-With"), "Quorvex-Loomi");
  }
}

TEST(QuorvexClient, ValidateKeyFailures) {
  struct Case {
    int status;
    std::string body;
    std::string expected;  // "{P}" stands for the primary base URL
  };
  // In three of the rows the body is appended as it came, so the 401 keeps its raw JSON and the
  // empty 404 leaves just the prefix. A 302 is outside 2xx and so a failure. The 403 differs: its
  // text comes from the failover code, names the endpoint, and does not include the body.
  const std::vector<Case> cases = {
      {401, R"({"error":"Invalid API key"})", R"(Key validation failed: {"error":"Invalid API key"})"},
      {403, "blocked", "Key validation failed: HTTP 403 from {P} \u2014 WAF/auth block"},
      {404, "", "Key validation failed: "},
      {302, "moved", "Key validation failed: moved"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    RelayHarness harness;
    harness.primary_answers("/v2/validate-key", json_reply(c.status, c.body));
    auto result = harness.validate("qvx_live_key");
    ASSERT_FALSE(result.has_value());
    std::string expected = c.expected;
    // The base URL belongs to the harness made for this case, so the table cannot hold it and the
    // mark is filled in here. Rows without the mark are left as they are.
    if (auto at = expected.find("{P}"); at != std::string::npos) expected.replace(at, 3, harness.primary_base());
    EXPECT_EQ(result.error(), expected);
    // None of these statuses is retried, so the fallback must stay untouched.
    EXPECT_EQ(harness.fallback.request_count(), 0U);
  }
}

TEST(QuorvexClient, ValidateKeyCommandAnswersValidOrTheClientError) {
  RelayHarness harness;
  harness.primary_answers("/v2/validate-key", json_reply(200, "{}"));
  auto valid = harness.validate("qvx_live_key");
  ASSERT_TRUE(valid.has_value()) << valid.error();
  // On success the command returns the JSON string valid, not the reply of the relay, which was an
  // empty object.
  EXPECT_EQ(*valid, Json("valid"));

  auto empty = harness.validate("");
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error(), "Quorvex API key is required");
  // Still the one request from the valid key: the empty key was refused before anything was sent.
  EXPECT_EQ(harness.primary.request_count(), 1U);

  // White space is content: a key of one space is not refused, the relay is asked.
  auto spaces = harness.validate(" ");
  EXPECT_TRUE(spaces.has_value());
  EXPECT_EQ(harness.primary.request_count(), 2U);
}

TEST(Endpoints, TheApiUrlIsNormalisedIntoThePrimary) {
  struct Case {
    std::string url;
    std::string primary;
  };
  // Trailing slashes are stripped first, then a single /v2 suffix, and nothing after that. So
  // production/v2/ becomes production, production//v2 keeps the slash that stood before the
  // suffix, and v2/v2 loses only its last part. The suffix needs its slash and must end the
  // address, so v2 alone and production/v22 are unchanged.
  for (const Case& c : std::vector<Case>{
           {"https://relay.test/production", "https://relay.test/production"},
           {"https://relay.test/production//", "https://relay.test/production"},
           {"https://relay.test/production/v2", "https://relay.test/production"},
           {"https://relay.test/production/v2/", "https://relay.test/production"},
           {"https://relay.test/production//v2", "https://relay.test/production/"},
           {"https://relay.test/v2/v2", "https://relay.test/v2"},
           {"https://relay.test/production/v22", "https://relay.test/production/v22"},
           {"/v2", ""},
           {"v2", "v2"},
           {"///", ""},
           {"", ""},
       }) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(normalise_api_url(c.url), c.primary);
    const RelayBaseUrls base{"https://primary.test/production", "https://fallback.test/production"};
    // A given address takes the place of the primary only; the fallback stays second even when
    // normalising leaves an empty string.
    EXPECT_EQ(endpoints_for(base, c.url), (std::vector<std::string>{c.primary, base.fallback}));
  }
}

TEST(Endpoints, TheRelayVariableIsReadNormalisedOrNotAtAll) {
  const auto builtin = builtin_base_urls();
  EXPECT_EQ(builtin.primary, builtin_primary_base_url);
  EXPECT_EQ(builtin.fallback, builtin_fallback_base_url);
  EXPECT_EQ(builtin.replacement, std::nullopt);
  // Both built-in addresses end in /production with no slash after it, because the request path is
  // appended to them.
  EXPECT_TRUE(builtin.primary.starts_with("https://") && builtin.primary.ends_with("/production"));
  EXPECT_TRUE(builtin.fallback.starts_with("https://") && builtin.fallback.ends_with("/production"));

  struct Case {
    std::optional<std::string> variable;
    std::optional<std::string> replacement;
  };
  // Unset, empty, blank and undecodable values all mean no replacement. A usable value goes
  // through the same normalising as an API URL, so a trailing /v2/ is removed.
  for (const Case& c : std::vector<Case>{
           {std::nullopt, std::nullopt},
           {"", std::nullopt},
           {"  ", std::nullopt},
           {"http://127.0.0.1:47820/production", "http://127.0.0.1:47820/production"},
           {"http://127.0.0.1:47820/production/v2/", "http://127.0.0.1:47820/production"},
           {"\xFF\xFE", std::nullopt},  // not UTF-8: not a usable value
       }) {
    SCOPED_TRACE(c.variable.value_or("(unset)"));
    std::map<std::string, std::string, std::less<>> values;
    // The entry is added only when the case has a value, so unset and empty are tested as two
    // different states.
    if (c.variable) values.emplace(std::string(relay_url_variable), *c.variable);
    const auto urls = relay_base_urls(platform::MapEnvironment(values));
    EXPECT_EQ(urls.replacement, c.replacement);
    // The variable fills only the replacement field. The built-in addresses stay in the result,
    // since a call with its own API URL still needs the fallback.
    EXPECT_EQ(urls.primary, builtin.primary);
    EXPECT_EQ(urls.fallback, builtin.fallback);
  }
}

// The variable is ours and replaces both built-in relays; a call's own API URL keeps the
// built-in fallback behind it.
TEST(Endpoints, WhichRelaysACallUses) {
  const std::string local = "http://127.0.0.1:47820/production";
  const std::string given = "https://given.test/custom";
  const std::string primary(builtin_primary_base_url);
  const std::string fallback(builtin_fallback_base_url);
  struct Case {
    std::string name;
    std::optional<std::string> variable;
    std::optional<std::string> api_url;
    std::vector<std::string> endpoints;
  };
  // The replacement stands alone in the list, with no fallback behind it. When both are given, the
  // API URL wins and the variable has no effect: the second endpoint is the built-in fallback, not
  // the replacement. A blank variable counts as unset.
  for (const Case& c : std::vector<Case>{
           {"neither", std::nullopt, std::nullopt, {primary, fallback}},
           {"variable blank", "  ", std::nullopt, {primary, fallback}},
           {"variable set", local + "/v2", std::nullopt, {local}},
           {"api_url given", std::nullopt, given + "/v2/", {given, fallback}},
           {"both", local, given, {given, fallback}},
       }) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string, std::less<>> values;
    if (c.variable) values.emplace(std::string(relay_url_variable), *c.variable);
    EXPECT_EQ(endpoints_for(relay_base_urls(platform::MapEnvironment(values)), c.api_url), c.endpoints);
  }
}

TEST(Endpoints, AFailingReplacementRelayIsNotFollowedByAnyOther) {
  RelayHarness harness;
  fakes::FakeHttpServer local;
  local.on("POST", "/production/v2/chat", [](const RecordedRequest&) { return json_reply(503, "down"); });
  // The primary and the fallback would both answer 200, so a call that strayed to either would
  // succeed and fail the test at once.
  harness.primary_answers("/v2/chat", json_reply(200, R"({"response":"primary"})"));
  harness.fallback.on("POST", "/production/v2/chat",
                      [](const RecordedRequest&) { return json_reply(200, R"({"response":"fallback"})"); });
  RelayBaseUrls base_urls = harness.base_urls();
  base_urls.replacement = local.url("/production");
  auto client = QuorvexClient::create("qvx_live_abc", std::nullopt, base_urls, harness.executor(), harness.clock);
  ASSERT_TRUE(client.has_value()) << client.error();
  ChatRequest request;
  request.messages = {{"user", "hi"}};

  auto reply = harness.run(chat_on(std::move(*client), request));

  ASSERT_FALSE(reply.has_value());
  // The sole endpoint gets the usual three attempts, so its failure is listed three times. chat
  // puts its own prefix before the text of the failover error.
  EXPECT_EQ(reply.error(), "All inference endpoints failed: All endpoints exhausted: " + *base_urls.replacement +
                               ": HTTP 503; " + *base_urls.replacement + ": HTTP 503; " + *base_urls.replacement +
                               ": HTTP 503");
  EXPECT_EQ(local.request_count(), 3U);
  EXPECT_EQ(harness.primary.request_count() + harness.fallback.request_count(), 0U);
}

// The key is in a header of every request: plain HTTP only to this machine.
TEST(PlainHttp, TheKeyGoesOverPlainHttpOnlyToLoopback) {
  const std::string refused = "Refusing to send the API key over plain HTTP to ";
  struct Case {
    std::vector<std::string> endpoints;
    std::string expected;  // empty: accepted
  };
  for (const Case& c : std::vector<Case>{
           {{"http://127.0.0.1:47820/production"}, ""},
           {{"http://127.9.9.9/production", "https://gateway.test/production"}, ""},
           {{"http://localhost:47820/production"}, ""},
           {{"http://[::1]:47820/production"}, ""},
           {{"https://relay.example/production"}, ""},
           {{"HTTPS://relay.example/production"}, ""},
           {{"", "https://gateway.test/production"}, ""},  // not a URL: the client sends nothing
           {{"http://relay.example/production"}, refused + "relay.example; use https"},
           {{"HTTP://Relay.Example/production"}, refused + "relay.example; use https"},
           {{"http://10.1.2.3:8080/production"}, refused + "10.1.2.3; use https"},
           {{"http://[2001:db8::1]/production"}, refused + "[2001:db8::1]; use https"},
           {{"https://relay.test/production", "http://gateway.test/production"}, refused + "gateway.test; use https"},
       }) {
    SCOPED_TRACE(c.endpoints.front());
    const auto verdict = refuse_plain_http_off_loopback(c.endpoints);
    // An accepted list has no error to read, so it is turned into an empty string to match the
    // table.
    EXPECT_EQ(verdict ? std::string() : verdict.error(), c.expected);
  }
}

TEST(PlainHttp, ARefusedRelayIsRefusedBeforeAnyRequestOrChunk) {
  struct Case {
    std::string name;
    std::optional<std::string> replacement;
    std::optional<std::string> api_url;
  };
  // A relay can be set in two ways, by the variable or by the API URL of the call, and both must
  // pass the same check. The other route stays unset in each row, so the refusal can come only
  // from the one under test.
  for (const Case& c : std::vector<Case>{{"variable", "http://relay.example/production", std::nullopt},
                                         {"api_url", std::nullopt, "http://relay.example/production/v2"}}) {
    SCOPED_TRACE(c.name);
    RelayHarness harness;
    harness.primary_answers("/v2/chat", json_reply(200, R"({"response":"x"})"));
    auto params = testing::prompt_params("Hello");
    params.api_url = c.api_url;
    RelayBaseUrls base_urls = harness.base_urls();
    base_urls.replacement = c.replacement;
    RelayContext context{harness.events, harness.executor(), harness.clock, base_urls};

    // This runs the whole query and not just the check, to show that the check comes before any
    // other effect.
    auto outcome = harness.run(run_quorvex_query(context, std::move(params)));

    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), "Refusing to send the API key over plain HTTP to relay.example; use https");
    // No event at all may be sent: the refusal reaches the caller through the returned error
    // alone.
    EXPECT_TRUE(harness.events.events().empty());
    EXPECT_EQ(harness.primary.request_count() + harness.fallback.request_count(), 0U);
  }
}

// A reply is outside input: nesting past the cap is a parse failure, not a walk down the stack.
TEST(QuorvexClient, AReplyNestedTooDeepIsAParseFailure) {
  // The enclosing object is itself one level, so nested(63) is 64 levels deep and nested(64) is
  // 65.
  const auto nested = [](std::size_t arrays) {
    return R"({"response":"ok","extra":)" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
  };
  struct Case {
    std::string name;
    std::string body;
    std::string expected;  // empty: read
  };
  // The first two rows sit on either side of the limit. The last is a run of opening brackets that
  // are never closed; it must report the depth and not the missing end, which shows that parsing
  // stops at the limit instead of going through all 100,000.
  for (const Case& c : std::vector<Case>{
           {"sixty_four_levels", nested(63), ""},
           {"sixty_five_levels", nested(64), "JSON nested deeper than 64 levels"},
           {"a_hundred_thousand_levels", std::string(100'000, '['), "JSON nested deeper than 64 levels"},
       }) {
    SCOPED_TRACE(c.name);
    RelayHarness harness;
    harness.primary_answers("/v2/chat", json_reply(200, c.body));
    ChatRequest request;
    request.messages = {{"user", "hi"}};
    auto reply = harness.run(chat_on(make_client(harness), request));
    if (c.expected.empty()) {
      ASSERT_TRUE(reply.has_value()) << reply.error();
      // Being read is not enough: the deep value sits under an unknown key, and the response
      // beside it must still come through.
      EXPECT_EQ(reply->response, "ok");
    } else {
      ASSERT_FALSE(reply.has_value());
      // Only the start is compared because text from the body follows it. The failure output is
      // cut to 200 characters, so a very long body cannot flood the log.
      EXPECT_TRUE(reply.error().starts_with("Failed to parse response: " + c.expected + " \u2014 body: "))
          << reply.error().substr(0, 200);
    }
  }
}

}  // namespace
}  // namespace loomi::relay

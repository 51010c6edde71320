// The `jira_http` command as the page calls it, through a command table and router of its own:
// the requests it refuses before sending anything, and what it answers from a loopback stand-in
// of a Jira site that fails in the ways real sites do.

#include <gtest/gtest.h>

#include "../app/memory_secret_store.hpp"
#include "../app/test_support.hpp"
#include "app/command_table.hpp"
#include "async/async_runtime.hpp"
#include "closed_loopback_port.hpp"
#include "fake_http_server.hpp"
#include "jira/jira_commands.hpp"
#include "jira/jira_request_rules.hpp"
#include "platform/environment.hpp"

namespace loomi::jira {
namespace {

using namespace std::chrono_literals;
using fakes::FakeHttpServer;
using fakes::RecordedRequest;
using fakes::ScriptedResponse;

const std::string authorization = "Basic bWVAZXhhbXBsZS5jb206dG9rOmVu";

class JiraHarness {
 public:
  explicit JiraHarness(JiraHttpLimits limits = {}) { register_jira_commands(table_, limits); }

  app::CommandOutcome call(const Json& arguments) {
    app::Router router(table_, app::CommandContext{events_, environment_, runtime_.executor(), secrets_});
    return testing::call(router, "jira_http", arguments);
  }

 private:
  app::CommandTable table_;
  platform::MapEnvironment environment_;
  testing::RecordingEventSink events_;
  testing::MemorySecretStore secrets_;
  async::AsyncRuntime runtime_{2};
};

Json page_headers() {
  return Json{{"Authorization", authorization},
              {"Accept", "application/json"},
              {"Content-Type", "application/json"}};
}

Json call_arguments(std::string method, std::string url, Json headers = page_headers(),
                    Json body = nullptr) {
  return Json{{"method", std::move(method)}, {"url", std::move(url)}, {"headers", std::move(headers)},
              {"body", std::move(body)}};
}

Json answer(int status, std::string status_text, std::string body) {
  Json expected = Json::object();
  expected["status"] = status;
  expected["statusText"] = std::move(status_text);
  expected["body"] = std::move(body);
  return expected;
}

ScriptedResponse json_reply(int status, std::string body) {
  return ScriptedResponse::text(status, std::move(body), "application/json");
}

TEST(JiraHttpRefusals, NothingIsSentForARequestOutsideTheRules) {
  FakeHttpServer site;
  site.set_fallback([](const RecordedRequest&) { return json_reply(200, "{}"); });
  const std::string myself = site.url("/rest/api/3/myself");
  Json extra_header = page_headers();
  extra_header["X-Forwarded-For"] = "10.0.0.1";
  Json split_header = page_headers();
  split_header["Accept"] = "application/json\r\nX-Injected: 1";

  struct Case {
    std::string name;
    Json arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"ftp", call_arguments("GET", "ftp://127.0.0.1/rest/api/3/myself"),
       "Jira requests must use https, not ftp"},
      {"plain http to another machine", call_arguments("GET", "http://jira.example.com/rest/api/3/myself"),
       "Refusing to send Jira credentials over plain HTTP to jira.example.com; use https"},
      {"a path outside the REST API", call_arguments("GET", site.url("/secure/admin")),
       "Jira requests may only reach paths below /rest/api/3/"},
      {"the REST API of another version", call_arguments("GET", site.url("/rest/api/2/myself")),
       "Jira requests may only reach paths below /rest/api/3/"},
      {"dot segments climbing out", call_arguments("GET", site.url("/rest/api/3/../../../secure/admin")),
       "Jira requests may only reach paths below /rest/api/3/"},
      {"encoded dot segments", call_arguments("GET", site.url("/rest/api/3/%2e%2e/%2E%2E/x")),
       "Jira requests may only reach paths below /rest/api/3/"},
      {"DELETE", call_arguments("DELETE", site.url("/rest/api/3/issue/KAN-1")),
       "Jira requests may only use GET or POST, not DELETE"},
      {"a lower-case method", call_arguments("get", myself),
       "Jira requests may only use GET or POST, not get"},
      {"an extra header", call_arguments("GET", myself, extra_header),
       "Jira requests may only carry the headers Authorization, Accept and Content-Type, not "
       "X-Forwarded-For"},
      {"a header value with a line break", call_arguments("GET", myself, split_header),
       "The Jira request header Accept must be one line of text"},
      {"a body past the cap", call_arguments("POST", site.url("/rest/api/3/issue"), page_headers(),
                                             std::string(max_request_body_bytes + 1, 'x')),
       "The Jira request body is larger than 1 MiB"},
      {"not an address", call_arguments("GET", "jira.example.com/rest/api/3/myself"),
       "Not a Jira address the core can send to: jira.example.com/rest/api/3/myself"},
  };
  JiraHarness harness;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto outcome = harness.call(c.arguments);
    ASSERT_FALSE(outcome.has_value()) << outcome->dump();
    EXPECT_EQ(outcome.error(), c.message);
    // No refusal repeats what the page put into a header.
    EXPECT_EQ(outcome.error().find(authorization), std::string::npos);
  }
  EXPECT_EQ(site.request_count(), 0U);
}

TEST(JiraHttpRefusals, LoopbackNamesMayUsePlainHttp) {
  FakeHttpServer site;
  site.on("GET", "/rest/api/3/myself", [](const RecordedRequest&) { return json_reply(200, "{}"); });
  JiraHarness harness;
  for (const std::string host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    auto outcome = harness.call(call_arguments(
        "GET", "http://" + host + ":" + std::to_string(site.port()) + "/rest/api/3/myself"));
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ((*outcome)["status"], 200);
  }
}

TEST(JiraHttpExchange, SendsThePagesRequestAsGiven) {
  FakeHttpServer site;
  site.on("POST", "/rest/api/3/issue",
          [](const RecordedRequest&) { return json_reply(201, R"({"id":"10001","key":"WEB-7"})"); });
  JiraHarness harness;
  const std::string body = R"({"fields":{"project":{"key":"WEB"},"summary":"Login fails"}})";
  auto outcome = harness.call(call_arguments("POST", site.url("/rest/api/3/issue"), page_headers(), body));
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(outcome->dump(), answer(201, "Created", R"({"id":"10001","key":"WEB-7"})").dump());

  ASSERT_EQ(site.request_count(), 1U);
  const RecordedRequest sent = site.requests().at(0);
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.body, body);
  EXPECT_EQ(sent.header("Authorization"), authorization);
  EXPECT_EQ(sent.header("Accept"), "application/json");
  EXPECT_EQ(sent.header("Content-Type"), "application/json");
}

TEST(JiraHttpExchange, AnswersEveryStatusWithItsBodyForThePageToWord) {
  struct Case {
    std::string name;
    ScriptedResponse reply;
    Json expected;
  };
  const std::vector<Case> cases = {
      {"401 with errorMessages", json_reply(401, R"({"errorMessages":["Login required"],"errors":{}})"),
       answer(401, "Unauthorized", R"({"errorMessages":["Login required"],"errors":{}})")},
      {"400 with errors", json_reply(400, R"({"errorMessages":[],"errors":{"summary":"Summary is required"}})"),
       answer(400, "Bad Request", R"({"errorMessages":[],"errors":{"summary":"Summary is required"}})")},
      {"204 without a body", ScriptedResponse::text(204, ""), answer(204, "No Content", "")},
      {"a reply that is not JSON", ScriptedResponse::text(502, "<html>Bad gateway</html>", "text/html"),
       answer(502, "Bad Gateway", "<html>Bad gateway</html>")},
      {"a status without a standard phrase", json_reply(299, "{}"), answer(299, "", "{}")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHttpServer site;
    site.on("GET", "/rest/api/3/myself", [reply = c.reply](const RecordedRequest&) { return reply; });
    JiraHarness harness;
    auto outcome = harness.call(call_arguments("GET", site.url("/rest/api/3/myself")));
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(outcome->dump(), c.expected.dump());
  }
}

TEST(JiraHttpExchange, CredentialsStayWithTheSiteTheyWereGivenFor) {
  FakeHttpServer elsewhere;
  elsewhere.on("GET", "/rest/api/3/myself",
               [](const RecordedRequest&) { return json_reply(200, R"({"accountId":"a-1"})"); });
  FakeHttpServer site;
  site.on("GET", "/rest/api/3/myself", [&](const RecordedRequest&) {
    return ScriptedResponse::redirect(307, elsewhere.url("/rest/api/3/myself"));
  });
  JiraHarness harness;
  auto outcome = harness.call(call_arguments("GET", site.url("/rest/api/3/myself")));
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(outcome->dump(), answer(200, "OK", R"({"accountId":"a-1"})").dump());

  ASSERT_EQ(site.request_count(), 1U);
  EXPECT_EQ(site.requests().at(0).header("Authorization"), authorization);
  ASSERT_EQ(elsewhere.request_count(), 1U);
  const RecordedRequest followed = elsewhere.requests().at(0);
  EXPECT_EQ(followed.header_count("Authorization"), 0U);
  EXPECT_EQ(followed.header("Accept"), "application/json");
}

TEST(JiraHttpFailures, AnExchangeThatFailsIsOneMessage) {
  FakeHttpServer silent_site;
  silent_site.set_fallback([](const RecordedRequest&) { return ScriptedResponse::silent(); });
  FakeHttpServer large_site;
  large_site.set_fallback([](const RecordedRequest&) { return json_reply(200, std::string(2048, ' ') + "{}"); });
  const std::string nothing_listening =
      "http://127.0.0.1:" + std::to_string(fakes::closed_loopback_port()) + "/rest/api/3/myself";

  struct Case {
    std::string name;
    std::string url;
    std::string message_start;
  };
  const std::vector<Case> cases = {
      {"a site that does not answer", silent_site.url("/rest/api/3/myself"),
       "Jira did not answer within 0.5 seconds"},
      {"nothing listening", nothing_listening, "Could not connect to Jira: "},
      {"a reply past the cap", large_site.url("/rest/api/3/project/search"),
       "Jira's reply is larger than the 1024 bytes the core accepts"},
  };
  JiraHarness harness(JiraHttpLimits{.timeout = 500ms, .max_reply_bytes = 1024});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto outcome = harness.call(call_arguments("GET", c.url));
    ASSERT_FALSE(outcome.has_value()) << outcome->dump();
    EXPECT_TRUE(outcome.error().starts_with(c.message_start)) << outcome.error();
  }
}

}  // namespace
}  // namespace loomi::jira

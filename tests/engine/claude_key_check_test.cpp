// `claude_check_key` as the page calls it, against a loopback stand-in of the Messages API named
// by the environment: the three outcomes, and what the request carries.

#include <gtest/gtest.h>

#include "../app/memory_secret_store.hpp"
#include "../app/test_support.hpp"
#include "closed_loopback_port.hpp"
#include "fake_http_server.hpp"
#include "logging/logging.hpp"
#include "startup/core.hpp"

namespace loomi::engine {
namespace {

class ClaudeCheckKey : public ::testing::Test {
 protected:
  app::CommandOutcome check(const std::string& key, const std::string& api_base) {
    platform::MapEnvironment environment({{"ANTHROPIC_BASE_URL", api_base}});
    testing::RecordingEventSink events;
    startup::Core core(environment, events, std::make_unique<testing::MemorySecretStore>());
    return testing::call(core.router(), "claude_check_key", Json{{"apiKey", key}});
  }

  fakes::FakeHttpServer api;
};

TEST_F(ClaudeCheckKey, TheStatusOfTheModelListDecides) {
  struct Case {
    int status;
    Json answer;
  };
  const std::vector<Case> cases = {
      {200, Json({{"status", "valid"}})},
      {401, Json({{"status", "refused"}, {"detail", "HTTP 401"}})},
      {403, Json({{"status", "refused"}, {"detail", "HTTP 403"}})},
      {500, Json({{"status", "unreachable"}, {"detail", "HTTP 500"}})},
      {429, Json({{"status", "unreachable"}, {"detail", "HTTP 429"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    api.on("GET", "/v1/models", [&](const fakes::RecordedRequest&) {
      return fakes::ScriptedResponse::text(c.status, R"({"data":[]})", "application/json");
    });
    EXPECT_EQ(check("sk-ant-test", api.base_url()), c.answer);
  }
}

TEST_F(ClaudeCheckKey, AsksForOneModelWithTheKeyAndTheApiVersion) {
  api.on("GET", "/v1/models", [](const fakes::RecordedRequest&) {
    return fakes::ScriptedResponse::text(200, R"({"data":[]})", "application/json");
  });
  ASSERT_TRUE(check("sk-ant-secret-1", api.base_url()));
  const auto request = api.requests().at(0);
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/v1/models?limit=1");
  EXPECT_EQ(request.header("x-api-key"), "sk-ant-secret-1");
  EXPECT_EQ(request.header("anthropic-version"), "2023-06-01");
  EXPECT_TRUE(request.body.empty());
}

TEST_F(ClaudeCheckKey, NoServerIsUnreachableWithTheNetworkReason) {
  const auto answer = check("sk-ant-test", "http://127.0.0.1:" + std::to_string(fakes::closed_loopback_port()));
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->at("status"), "unreachable");
  EXPECT_FALSE(answer->at("detail").get<std::string>().empty());
  EXPECT_EQ(answer->dump().find("sk-ant-test"), std::string::npos);
}

}  // namespace
}  // namespace loomi::engine

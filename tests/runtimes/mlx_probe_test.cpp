// `local_mlx_probe` as the page calls it, against a loopback stand-in of mlx_lm.server that can
// be told to misbehave: the result record key for key, and the requests the probe makes.

#include <gtest/gtest.h>

#include <future>

#include "closed_loopback_port.hpp"
#include "fake_mlx_server.hpp"
#include "local_model_harness.hpp"

namespace loomi::runtimes {
namespace {

using fakes::FakeMlxServer;
using fakes::RecordedRequest;
using fakes::ScriptedResponse;
using testing::LocalModelHarness;

ScriptedResponse json_reply(int status, std::string body) {
  return ScriptedResponse::text(status, std::move(body), "application/json");
}

// The record is returned as text, so comparing it with a dumped outcome also checks the key names,
// the value types and that an absent error is written as null.
std::string probe_result(bool running, Json models, const std::string& base_url, Json error) {
  Json result = Json::object();
  result["running"] = running;
  result["models"] = std::move(models);
  result["base_url"] = base_url;
  result["error"] = std::move(error);
  return result.dump();
}

// Any failure of the health check ends in this one text, whatever the cause. It has no "mlx: "
// prefix, which tells it apart from a failure of the list that follows.
const std::string not_running = "mlx_lm.server is not running at the specified address";

// A row without a `reply` lets the fake serve `models` itself. A 200 whose body cannot be decoded
// passes the health check and then fails as a list, so `running` is false with a decoding error. A
// 404 or 500 already fails the check and gives `not_running`.
TEST(LocalMlxProbe, AnswersTheServedModelsOrWhyNot) {
  struct Case {
    std::string name;
    std::vector<std::string> models;
    std::optional<ScriptedResponse> reply;
    bool running;
    Json error;
  };
  const std::vector<Case> cases = {
      {"models in the server's order", {"mlx-community/Qwen2.5-7B-4bit", "b"}, {}, true, nullptr},
      {"an empty data list", {}, {}, true, nullptr},
      {"an object without data", {}, json_reply(200, R"({"object":"list"})"), false,
       "mlx: error decoding response body: missing field `data`"},
      {"a model without an id", {}, json_reply(200, R"({"data":[{"object":"model"}]})"), false,
       "mlx: error decoding response body: field `data`: item 0: missing field `id`"},
      {"404 on the health check", {"a"}, json_reply(404, "{}"), false, not_running},
      {"500 on the health check", {"a"}, json_reply(500, "{}"), false, not_running},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMlxServer server(c.models);
    if (c.reply) server.answer_models(*c.reply);
    LocalModelHarness harness;
    auto outcome = harness.call("local_mlx_probe", {{"baseUrl", server.base_url()}});
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    // A failed probe must answer an empty list even where the fake was given a model, as in the
    // 404 and 500 rows.
    Json models = c.running ? Json(c.models) : Json::array();
    EXPECT_EQ(outcome->dump(), probe_result(c.running, models, server.base_url(), c.error));
  }
}

// The health check passes; what the second GET answers decides.
TEST(LocalMlxProbe, ReportsAListThatFailsAfterAHealthyCheck) {
  const std::vector<std::pair<ScriptedResponse, std::string>> cases = {
      {json_reply(404, "{}"), "mlx: endpoint not found"},
      {json_reply(502, "{}"), "mlx: HTTP 502"},
  };
  for (const auto& [second, error] : cases) {
    SCOPED_TRACE(error);
    FakeMlxServer server;
    // The count already includes the request being answered, so it is 1 for the health check and 2
    // for the list. With a 404 as `second`, the probe gets 200, then 404, and reports "mlx:
    // endpoint not found".
    server.http().on("GET", "/v1/models", [&server, second](const RecordedRequest&) {
      return server.http().request_count() == 1 ? json_reply(200, R"({"data":[]})") : second;
    });
    LocalModelHarness harness;
    auto outcome = harness.call("local_mlx_probe", {{"baseUrl", server.base_url()}});
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(outcome->dump(), probe_result(false, Json::array(), server.base_url(), error));
  }
}

// The health check and the list are separate GETs of the same path, hence two requests. Without
// trimming, the target would begin with four slashes; the trimmed URL is also the one echoed in
// `base_url`.
TEST(LocalMlxProbe, AsksTheModelsTwiceWithTheUserAgentOnTheTrimmedUrl) {
  FakeMlxServer server({"m"});
  LocalModelHarness harness;
  auto outcome = harness.call("local_mlx_probe", {{"baseUrl", server.base_url() + "///"}});
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(outcome->dump(), probe_result(true, {"m"}, server.base_url(), nullptr));
  const auto requests = server.http().requests();
  ASSERT_EQ(requests.size(), 2U);
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/v1/models");
    EXPECT_EQ(request.header("User-Agent"), "Quorvex-Loomi/0.1.0");
  }
}

TEST(LocalMlxProbe, NothingListeningIsNotRunning) {
  // The URL is kept in a variable because the same port has to appear in the request and in the
  // expected record.
  const std::string base_url = "http://127.0.0.1:" + std::to_string(fakes::closed_loopback_port());
  LocalModelHarness harness;
  auto outcome = harness.call("local_mlx_probe", {{"baseUrl", base_url}});
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  // The refused connection is met by the health check, so the reason is the general text and not
  // "mlx: connection refused".
  EXPECT_EQ(outcome->dump(), probe_result(false, Json::array(), base_url, not_running));
}

// Every request is bounded by the client's 5 seconds: a server that never answers is taken
// for one that is not there.
TEST(LocalMlxProbe, ASilentServerIsNotRunning) {
  FakeMlxServer server;
  // The script covers the first GET too, so the time-out falls on the health check and is reported
  // as `not_running`; "mlx: request timed out" is left for a list that stalls.
  server.answer_models(ScriptedResponse::silent());
  LocalModelHarness harness;
  auto outcome = harness.call("local_mlx_probe", {{"baseUrl", server.base_url()}});
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(outcome->dump(), probe_result(false, Json::array(), server.base_url(), not_running));
}

// The server answers the check, then the list's body never comes: the reason is the time-out,
// not libcurl's wording with its milliseconds and byte counts.
TEST(LocalMlxProbe, AListWhoseBodyStopsComingTimesOut) {
  // This promise is never fulfilled, so the gate stays shut. It is declared before the server so
  // that it is destroyed after it: a promise destroyed early would make its future ready with a
  // broken-promise error and open the gate.
  std::promise<void> never;
  ScriptedResponse stalled = json_reply(200, "");
  // Both GETs receive this reply. The check is content with the 200 in the head, while the list
  // needs the body and waits for it until the limit, which is why the expected reason is the
  // list's time-out and not `not_running`.
  stalled.body = {fakes::BodyPiece{.data = R"({"data":[]})", .gate = never.get_future().share()}};
  FakeMlxServer server;
  server.answer_models(stalled);
  LocalModelHarness harness;
  auto outcome = harness.call("local_mlx_probe", {{"baseUrl", server.base_url()}});
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(outcome->dump(), probe_result(false, Json::array(), server.base_url(), "mlx: request timed out"));
}

}  // namespace
}  // namespace loomi::runtimes

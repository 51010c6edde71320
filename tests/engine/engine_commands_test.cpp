// initialize, engine_status and cancel_query against the engine's state, and the engine's own
// operations: settings merged key by key, the client built or not, the failure texts.

#include <gtest/gtest.h>

#include "engine_harness.hpp"
#include "run_coroutines.hpp"

namespace loomi::engine::testing {
namespace {

using Vars = std::map<std::string, std::string, std::less<>>;

EngineSettings from_environment(Vars vars) {
  return settings_from_environment(platform::MapEnvironment(std::move(vars)));
}

Json expected_status(bool initialized, std::string model, std::string api_base, int active) {
  Json status = Json::object();
  status["initialized"] = initialized;
  status["model"] = std::move(model);
  status["api_base"] = std::move(api_base);
  status["active_queries"] = active;
  return status;
}

Json expected_init(std::string status, std::string model, bool configured) {
  Json result = Json::object();
  result["status"] = std::move(status);
  result["version"] = "0.4.4";
  result["model"] = std::move(model);
  result["configured"] = configured;
  return result;
}

TEST(EngineStatus, ReportsTheEngineAsTheEnvironmentLeftItAndUninitialised) {
  struct Case {
    const char* name;
    Vars vars;
    Json status;
  };
  const std::vector<Case> cases = {
      {"no variables", {}, expected_status(false, "claude-sonnet-4-20250514", "https://api.anthropic.com", 0)},
      {"a key alone does not build the client",
       {{"ANTHROPIC_API_KEY", "sk-env"}},
       expected_status(false, "claude-sonnet-4-20250514", "https://api.anthropic.com", 0)},
      {"model and base URL",
       {{"QUORVEX_MODEL", "m2"}, {"QUORVEX_API_BASE", "http://127.0.0.1:9"}},
       expected_status(false, "m2", "http://127.0.0.1:9", 0)},
  };
  for (const auto& c : cases) {
    EngineHarness harness(from_environment(c.vars));
    EXPECT_EQ(harness.status(), c.status) << c.name;
    EXPECT_EQ(harness.status().dump(), c.status.dump()) << c.name << ": keys in their order";
  }
}

TEST(Initialize, MergesTheGivenKeysIntoTheSettings) {
  EngineHarness harness(from_environment({{"ANTHROPIC_API_KEY", "sk-env"}, {"QUORVEX_MODEL", "m-env"}}));

  // Empty params: the environment's key builds the client.
  EXPECT_EQ(harness.initialize({}).value(), expected_init("ok", "m-env", true));
  EXPECT_EQ(harness.status().at("initialized"), true);

  // Only a model: the rest stays, and a client is built again.
  EXPECT_EQ(harness.initialize({.model = "m-new"}).value(), expected_init("ok", "m-new", true));
  EXPECT_EQ(harness.status(), expected_status(true, "m-new", "https://api.anthropic.com", 0));

  // A given empty key is a value: it clears the key, and the client goes.
  EXPECT_EQ(harness.initialize({.api_key = ""}).value(), expected_init("needs_api_key", "m-new", false));
  EXPECT_EQ(harness.status().at("initialized"), false);
  EXPECT_EQ(harness.initialize({}).value(), expected_init("needs_api_key", "m-new", false))
      << "the cleared key stays cleared";

  // Other settings are kept after the failure too.
  EXPECT_EQ(harness.initialize({.api_base = "http://127.0.0.1:9", .workspace_path = ""}).value(),
            expected_init("needs_api_key", "m-new", false));
  EXPECT_EQ(harness.status(), expected_status(false, "m-new", "http://127.0.0.1:9", 0));
}

TEST(Initialize, EachCallBuildsAFreshClientFromTheMergedSettings) {
  EngineHarness harness;
  harness.api_answers(event_stream(ordinary_reply({"a"})));
  harness.initialize_against_api("sk-first");
  harness.initialize_against_api("sk-second");
  ASSERT_TRUE(harness.initialize({.model = "m-given", .max_tokens = 77}));

  const std::string query_id = EngineHarness::query_id_of(harness.query("hi"));
  ASSERT_TRUE(harness.events.wait_for(query_id, "stream_complete"));
  const auto requests = harness.api.requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].header("x-api-key"), "sk-second") << "the newest key, not the first client's";
  const Json body = Json::parse(requests[0].body);
  EXPECT_EQ(body.at("model"), "m-given");
  EXPECT_EQ(body.at("max_tokens"), 77);
}

TEST(Initialize, TheEngineRefusesAnEmptyKeyAndDropsItsClientOnAnyChange) {
  // The engine's own operation: an empty key is refused before a client is tried.
  Engine engine(EngineSettings{.model = "m"});
  boost::asio::io_context io;
  const auto refused = engine.initialize(io.get_executor(), {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "API key not configured. Set ANTHROPIC_API_KEY or QUORVEX_API_KEY.");
  EXPECT_FALSE(engine.initialized());

  engine.update_config(EngineSettings{.api_key = "sk", .model = "m"});
  ASSERT_TRUE(engine.initialize(io.get_executor(), {}));
  EXPECT_TRUE(engine.initialized());
  engine.update_config(engine.settings());
  EXPECT_FALSE(engine.initialized()) << "any change of the settings drops the client";
}

TEST(Initialize, TheClientGoesWithTheRuntimeItRunsOn) {
  // The core's state outlives its runtime, and the HTTP client under the engine's client must
  // not: the runtime lets the client go when it shuts down, and the engine no longer has one.
  AppState state(EngineSettings{.api_key = "sk"});
  platform::SteadyClock clock;
  streaming::QueryTable queries;
  ChunkRecorder events;
  {
    async::AsyncRuntime runtime(1);
    auto answer = boost::asio::co_spawn(
        runtime.executor(),
        run_initialize(EngineContext{state, queries, events, runtime.executor(), clock, "0.4.4"}, {}),
        boost::asio::use_future);
    ASSERT_EQ(answer.wait_for(patience), std::future_status::ready);
    ASSERT_TRUE(answer.get());
  }
  boost::asio::io_context io;
  const bool initialized = loomi::testing::run(io, [](AppState& s) -> boost::asio::awaitable<bool> {
    auto engine = co_await s.engine.lock();
    co_return engine->initialized();
  }(state));
  EXPECT_FALSE(initialized);
}

TEST(BuildRequest, OneUserMessageWithThePromptAsTyped) {
  Engine engine(EngineSettings{.model = "m7", .max_tokens = 12});
  const auto request = engine.build_request(QueryParams{.prompt = "  two lines\n "});
  model_api::CreateMessageRequest expected{.model = "m7", .max_tokens = 12};
  expected.messages.push_back({.role = "user", .content = Json("  two lines\n ")});
  expected.stream = true;
  EXPECT_EQ(request, expected);
}

TEST(CancelQuery, TakesOnlyIdentifiersInTheTable) {
  EngineHarness harness;
  EXPECT_EQ(harness.cancel("00000000-0000-4000-8000-000000000000"),
            std::unexpected(std::string("Query not found or already completed: "
                                        "00000000-0000-4000-8000-000000000000")));
}

TEST(Query, IsRefusedBeforeAnythingIsRegistered) {
  EngineHarness harness(from_environment({{"ANTHROPIC_API_KEY", "sk-env"}}));
  EXPECT_EQ(harness.query("hello"),
            std::unexpected(std::string("Engine not initialized. Call initialize first with an API key.")));
  harness.initialize_against_api();
  for (const std::string blank : {"", " ", " \n\t\r ", "\u3000\u00a0\u2028"}) {
    EXPECT_EQ(harness.query(blank), std::unexpected(std::string("Prompt cannot be empty"))) << blank;
  }
  EXPECT_EQ(harness.status().at("active_queries"), 0);
  EXPECT_EQ(harness.api.request_count(), 0U);
  EXPECT_TRUE(harness.events.chunks().empty());
}

}  // namespace
}  // namespace loomi::engine::testing

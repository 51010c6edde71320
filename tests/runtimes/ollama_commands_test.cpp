// The Ollama commands as the page calls them: the probe, the model list and one generation,
// against a loopback stand-in of the server that can be told to misbehave, with every result
// record checked key for key and in order.

#include <gtest/gtest.h>

#include <future>

#include "closed_loopback_port.hpp"
#include "fake_ollama_server.hpp"
#include "local_model_harness.hpp"

namespace loomi::runtimes {
namespace {

using namespace std::chrono_literals;
using fakes::FakeOllamaServer;
using fakes::RecordedRequest;
using fakes::ScriptedResponse;
using testing::LocalModelHarness;

ScriptedResponse json_reply(int status, std::string body) {
  return ScriptedResponse::text(status, std::move(body), "application/json");
}

// Each call asks for a port anew, so a test that compares the URL afterwards must call this once
// and keep the result. The URL has no trailing slash.
std::string nothing_listening() {
  return "http://127.0.0.1:" + std::to_string(fakes::closed_loopback_port());
}

// The result is a `Json` value, and the tests compare its dump with the outcome's, so the order in
// which the keys are set here is part of what they check.
Json probe_result(bool running, Json models, const std::string& base_url, Json error) {
  Json result = Json::object();
  result["running"] = running;
  result["models"] = std::move(models);
  result["base_url"] = base_url;
  result["error"] = std::move(error);
  return result;
}

// This is the answer to any failed health check. It has no "ollama: " prefix; the errors of the
// list that follows do.
const std::string not_running = "Ollama is not running at the specified address";

// The probe succeeds as a command in each row and puts the failure inside the record. Rows with a
// bad status stop at the health check, whereas rows with a 200 and an undecodable body pass it and
// fail at the list, so their error says what was wrong with the body.
TEST(LocalLlmProbe, AnswersWhatTheServerHasOrWhyNot) {
  struct Case {
    std::string name;
    std::vector<std::string> models;
    std::optional<ScriptedResponse> tags;
    bool running;
    Json error;
  };
  const std::vector<Case> cases = {
      {"models in the server's order", {"qwen2.5-coder:7b", "llama3.2:latest", "a"}, {}, true, nullptr},
      {"no models pulled", {}, {}, true, nullptr},
      // The status is not shown: the health check only says the server is not there.
      {"tags answering 503", {"m"}, json_reply(503, R"({"error":"busy"})"), false, not_running},
      {"tags answering 404", {"m"}, json_reply(404, "404 page not found"), false, not_running},
      {"an empty object", {}, json_reply(200, "{}"), false,
       "ollama: error decoding response body: missing field `models`"},
      {"a model without a name", {}, json_reply(200, R"({"models":[{"size":1}]})"), false,
       "ollama: error decoding response body: field `models`: item 0: missing field `name`"},
      {"text after the value", {}, json_reply(200, R"({"models":[]} {})"), false, Json()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOllamaServer server(c.models);
    if (c.tags) server.answer_tags(*c.tags);
    LocalModelHarness harness;
    auto outcome = harness.call("local_llm_probe", {{"baseUrl", server.base_url()}});
    ASSERT_TRUE(outcome.has_value()) << outcome.error();

    Json models = c.running ? Json(c.models) : Json::array();
    // A null `error` has two meanings in the table. With `running` true it is the expected value;
    // with `running` false it marks the row whose exact wording is not pinned.
    if (c.error.is_null() && !c.running) {
      // A decoding failure whose wording is the JSON parser's own.
      const std::string error = (*outcome)["error"];
      // Searching backwards from position 0 can match only at the very start, so this tests for a
      // prefix.
      EXPECT_EQ(error.rfind("ollama: error decoding response body: ", 0), 0U) << error;
      // The error just received is put into the expected record, so the other keys and their order
      // are still compared exactly although the wording is left open.
      EXPECT_EQ(outcome->dump(), probe_result(false, models, server.base_url(), error).dump());
    } else {
      EXPECT_EQ(outcome->dump(), probe_result(c.running, models, server.base_url(), c.error).dump());
    }
  }
}

// One GET is the health check and the other fetches the list; both use the same path, and both
// must carry the user agent.
TEST(LocalLlmProbe, AsksTheTagsTwiceWithTheUserAgent) {
  FakeOllamaServer server({"m"});
  LocalModelHarness harness;
  auto outcome = harness.call("local_llm_probe", {{"baseUrl", server.base_url()}});
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  const auto requests = server.http().requests();
  ASSERT_EQ(requests.size(), 2U);
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/api/tags");
    EXPECT_EQ(request.header("User-Agent"), "Quorvex-Loomi/0.1.0");
  }
}

TEST(LocalLlmProbe, ReportsAListThatFailsAfterAHealthyCheck) {
  FakeOllamaServer server({"m"});
  // Healthy at first, then failing: the second GET is the list.
  server.http().on("GET", "/api/tags", [&server](const RecordedRequest&) {
    // The request being answered is already counted, so the check sees 1 and gets the 200, and the
    // list sees 2 and gets the 500.
    return server.http().request_count() == 1 ? json_reply(200, R"({"models":[]})")
                                              : json_reply(500, "boom");
  });
  LocalModelHarness harness;
  auto outcome = harness.call("local_llm_probe", {{"baseUrl", server.base_url()}});
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  // A passed check does not keep `running` true once the list fails. The body "boom" is not shown
  // either: for the tags a 500 is reported by its status, unlike a 500 of a generation, whose body
  // is read.
  EXPECT_EQ(outcome->dump(),
            probe_result(false, Json::array(), server.base_url(), "ollama: HTTP 500").dump());
}

TEST(LocalLlmProbe, TrimsEveryTrailingSlashAndEchoesTheTrimmedUrl) {
  FakeOllamaServer server({"m"});
  LocalModelHarness harness;
  auto outcome = harness.call("local_llm_probe", {{"baseUrl", server.base_url() + "///"}});
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(outcome->dump(), probe_result(true, {"m"}, server.base_url(), nullptr).dump());
  ASSERT_EQ(server.http().request_count(), 2U);
  EXPECT_EQ(server.http().requests()[0].target, "/api/tags");
}

// An unusable URL is no command error: the probe answers a normal record and echoes the URL as
// given. The empty string also shows that an empty URL is not replaced by the default, or
// `base_url` would come back as the localhost address.
TEST(LocalLlmProbe, NoServerOrNoUsableUrlIsNotRunning) {
  // It is fetched once because the same port must be both called and expected in the echo.
  const std::string closed = nothing_listening();
  for (const std::string& base_url : {closed, std::string(), std::string("not a url")}) {
    SCOPED_TRACE(base_url);
    LocalModelHarness harness;
    auto outcome = harness.call("local_llm_probe", {{"baseUrl", base_url}});
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(outcome->dump(), probe_result(false, Json::array(), base_url, not_running).dump());
  }
}

// Unlike the probe, this command fails as a command, so `expected` holds either the list of names
// or the error text. There is no health check in front, so a 404 reaches the caller as "ollama:
// model not found" where the probe would say that Ollama is not running. A 302 without a Location
// has nowhere to go and is reported by its status.
TEST(LocalLlmListModels, AnswersTheNamesOrFailsWithTheDisplayText) {
  struct Case {
    std::string name;
    std::optional<ScriptedResponse> tags;
    app::CommandOutcome expected;
  };
  const std::vector<Case> cases = {
      {"the names in order", {}, Json{"b:latest", "a:7b"}},
      {"404", json_reply(404, "not here"), std::unexpected("ollama: model not found")},
      {"503", json_reply(503, "busy"), std::unexpected("ollama: HTTP 503")},
      {"302 without a Location", ScriptedResponse::text(302, ""), std::unexpected("ollama: HTTP 302")},
      {"an empty object", json_reply(200, "{}"),
       std::unexpected("ollama: error decoding response body: missing field `models`")},
      {"models that is not a list", json_reply(200, R"({"models":{}})"),
       std::unexpected("ollama: error decoding response body: field `models`: expected a list, found an object")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOllamaServer server({"b:latest", "a:7b"});
    if (c.tags) server.answer_tags(*c.tags);
    LocalModelHarness harness;
    auto outcome = harness.call("local_llm_list_models", {{"baseUrl", server.base_url()}});
    // `expected` decides which side of the outcome is read. The assertions come first because
    // reading the value of a failed outcome, or the error of a successful one, is undefined
    // behaviour.
    if (c.expected) {
      ASSERT_TRUE(outcome.has_value()) << outcome.error();
      EXPECT_EQ(outcome->dump(), c.expected->dump());
    } else {
      ASSERT_FALSE(outcome.has_value()) << outcome->dump();
      EXPECT_EQ(outcome.error(), c.expected.error());
    }
    // One request is the rule for success and failure alike: nothing is checked beforehand and
    // nothing is tried again.
    EXPECT_EQ(server.http().request_count(), 1U);
  }
}

// The refusal is visible here, since no health check turns it into the general text. The added
// slash has to be trimmed as usual.
TEST(LocalLlmListModels, NothingListeningIsConnectionRefused) {
  LocalModelHarness harness;
  auto outcome = harness.call("local_llm_list_models", {{"baseUrl", nothing_listening() + "/"}});
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), "ollama: connection refused (is Ollama running?)");
}

// The list has its own 5-second limit, far below the client's 120 seconds: a server that
// never answers ends the call as a time-out.
TEST(LocalLlmListModels, ASilentServerTimesOut) {
  FakeOllamaServer server;
  server.answer_tags(ScriptedResponse::silent());
  LocalModelHarness harness;
  auto outcome = harness.call("local_llm_list_models", {{"baseUrl", server.base_url()}});
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), "ollama: request timed out");
}

// The head arrives, the body never does: the same time-out, not libcurl's wording with its
// milliseconds and byte counts.
TEST(LocalLlmListModels, ABodyThatStopsComingTimesOutToo) {
  // The promise stays unfulfilled and must outlive the server that waits on its future, hence its
  // place at the top: locals are destroyed in reverse order, and a promise destroyed first would
  // release the gate with an error.
  std::promise<void> never;
  ScriptedResponse stalled = json_reply(200, "");
  // The scripted empty body is replaced by one piece that waits on the gate, so the status and
  // headers can be sent while the body is held back.
  stalled.body = {fakes::BodyPiece{.data = R"({"models":[]})", .gate = never.get_future().share()}};
  FakeOllamaServer server;
  server.answer_tags(stalled);
  LocalModelHarness harness;
  auto outcome = harness.call("local_llm_list_models", {{"baseUrl", server.base_url()}});
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), "ollama: request timed out");
}

// The six keys are set in the order the command has to write them. `duration_ms` is a whole number
// of milliseconds, and `error` is null on success.
Json generate_result(const std::string& response, const std::string& model, bool done,
                     std::uint64_t duration_ms, bool fallback, Json error) {
  Json result = Json::object();
  result["response"] = response;
  result["model"] = model;
  result["done"] = done;
  result["duration_ms"] = duration_ms;
  result["fallback_to_cloud"] = fallback;
  result["error"] = std::move(error);
  return result;
}

// A failure as the generate result reports it: nothing generated, the requested model.
Json failed_generation(Json error) { return generate_result("", "llama3", false, 1234, true, std::move(error)); }

// A failed generation is still a successful command: the record carries the error, an empty
// response and `fallback_to_cloud` true. The model is the one the reply names, or the requested
// "llama3" if the reply leaves it out or has null. Only the 500 rows have their body read for
// memory trouble: the 503 row says "out of memory" too and still gives "ollama: HTTP 503". "the
// room is full" matches because "room" contains "oom".
TEST(LocalLlmGenerate, ReportsTheReplyOrTheFailureInTheResult) {
  struct Case {
    std::string name;
    ScriptedResponse reply;
    Json expected;
  };
  const std::vector<Case> cases = {
      {"a full reply", json_reply(200, FakeOllamaServer::generate_reply("llama3:8b", "Hello!")),
       generate_result("Hello!", "llama3:8b", true, 1234, false, nullptr)},
      {"a reply without a model", json_reply(200, R"({"response":"Hi","done":true})"),
       generate_result("Hi", "llama3", true, 1234, false, nullptr)},
      {"a reply with a null model", json_reply(200, R"({"response":"Hi","done":false,"model":null})"),
       generate_result("Hi", "llama3", false, 1234, false, nullptr)},
      {"a reply without done", json_reply(200, R"({"response":"Hi","model":"x"})"),
       failed_generation("ollama: error decoding response body: missing field `done`")},
      {"a done that is not a boolean", json_reply(200, R"({"response":"Hi","done":"yes"})"),
       failed_generation("ollama: error decoding response body: field `done`: expected a boolean, found a string")},
      {"404", json_reply(404, R"({"error":"model 'llama3' not found"})"),
       failed_generation("model not found \u2014 pull it first with `ollama pull <name>`")},
      {"500 naming OOM", json_reply(500, R"({"error":"CUDA error: OOM when allocating"})"),
       failed_generation("ollama: out of memory")},
      {"500 with oom inside a word", ScriptedResponse::text(500, "the room is full"),
       failed_generation("ollama: out of memory")},
      {"500 saying Out Of Memory", ScriptedResponse::text(500, "runner: Out Of Memory"),
       failed_generation("ollama: out of memory")},
      {"500 with an empty body", ScriptedResponse::text(500, ""), failed_generation("ollama: ")},
      {"500 with another body, kept as received", ScriptedResponse::text(500, "Runner CRASHED"),
       failed_generation("ollama: Runner CRASHED")},
      {"503", json_reply(503, R"({"error":"out of memory"})"), failed_generation("ollama: HTTP 503")},
      {"400", json_reply(400, R"({"error":"bad"})"), failed_generation("ollama: HTTP 400")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOllamaServer server({"llama3"});
    // The scripted reply must be in place before the command runs; otherwise the fake would answer
    // for "llama3" by itself.
    server.answer_generate(c.reply);
    LocalModelHarness harness;
    // A reading taken before the request gives T0 and one taken after it gives T0 + `step`, so the
    // difference is exactly `step`. The lambda refers to the local server, which is declared
    // before the harness and so outlives the clock that holds it.
    harness.clock.has_moved = [&server] { return server.http().request_count() > 0; };
    // This is one nanosecond short of 1235 ms. The expected 1234 therefore holds only if the
    // reading is truncated; rounding would give 1235.
    harness.clock.step = 1234ms + 999999ns;
    auto outcome = harness.call("local_llm_generate",
                                {{"model", "llama3"}, {"prompt", "Say hi"}, {"baseUrl", server.base_url()}});
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(outcome->dump(), c.expected.dump());
  }
}

// No reply is scripted: the fake has only "other", so asking it for "llama3" leads to the
// not-found text by itself.
TEST(LocalLlmGenerate, TheModelNotFoundTextIsFiftyNineBytesWithThePlaceholder) {
  FakeOllamaServer server({"other"});
  LocalModelHarness harness;
  auto outcome = harness.call("local_llm_generate", {{"model", "llama3"}, {"prompt", "p"}, {"baseUrl", server.base_url()}});
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  const std::string error = (*outcome)["error"];
  // `size()` counts bytes, not characters. The text has 57 characters, and its dash takes three
  // bytes in UTF-8, which makes 59.
  EXPECT_EQ(error.size(), 59U);
  EXPECT_NE(error.find("`ollama pull <name>`"), std::string::npos) << error;
  EXPECT_EQ(error.find("llama3"), std::string::npos) << "the model's name is not put in: " << error;
}

TEST(LocalLlmGenerate, PostsTheModelAndPromptWithoutStreaming) {
  FakeOllamaServer server({"qwen"});
  LocalModelHarness harness;
  // The prompt mixes a line break, quotation marks and characters outside ASCII, so each kind of
  // JSON escaping, or its absence, shows up in the body.
  const std::string prompt = "Line one\n\"quoted\" \u00e9\u20ac";
  auto outcome = harness.call("local_llm_generate", {{"model", "qwen"}, {"prompt", prompt}, {"baseUrl", server.base_url() + "/"}});
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  // The fake answers with the prompt it decoded, so equality shows that the text survived the way
  // there and back.
  EXPECT_EQ((*outcome)["response"], "You said: " + prompt);
  ASSERT_EQ(server.http().request_count(), 1U);
  const auto request = server.http().requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/api/generate");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.header("User-Agent"), "Quorvex-Loomi/0.1.0");
  // Inside the raw pieces, the backslashes are literal, so the line break and the quotes are
  // expected as JSON escapes. The middle piece is an ordinary literal, so the two non-ASCII
  // characters are expected as themselves and not as escapes. The exact comparison also fixes the
  // key order, the lack of spaces and `stream` being false.
  EXPECT_EQ(request.body, R"({"model":"qwen","prompt":"Line one\n\"quoted\" )" "\u00e9\u20ac" R"(","stream":false})");
}

// Only the exchange is measured: the clock moves once the server has the request, and the
// reading is whole milliseconds, truncated.
TEST(LocalLlmGenerate, MeasuresTheExchangeOnTheInjectedClock) {
  // The second and fourth rows end just below the next millisecond: 999999 ns reads as 0, and 120
  // s + 5 ms + 999999 ns reads as 120005, not 120006.
  const std::vector<std::pair<std::chrono::nanoseconds, std::uint64_t>> steps = {
      {0ns, 0}, {999999ns, 0}, {1ms, 1}, {120s + 5ms + 999999ns, 120005}};
  for (const auto& [step, expected] : steps) {
    SCOPED_TRACE(step.count());
    FakeOllamaServer server({"m"});
    LocalModelHarness harness;
    harness.clock.has_moved = [&server] { return server.http().request_count() > 0; };
    harness.clock.step = step;
    auto outcome = harness.call("local_llm_generate", {{"model", "m"}, {"prompt", "p"}, {"baseUrl", server.base_url()}});
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ((*outcome)["duration_ms"], expected);
  }
}

// The clock is given no `has_moved`, so it stays at its start and the duration is 0. The record
// names the requested model, as there is no reply to take one from.
TEST(LocalLlmGenerate, NothingListeningIsReportedWithTheFallbackHint) {
  LocalModelHarness harness;
  auto outcome = harness.call("local_llm_generate", {{"model", "m"}, {"prompt", "p"}, {"baseUrl", nothing_listening()}});
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(outcome->dump(),
            generate_result("", "m", false, 0, true, "ollama: connection refused (is Ollama running?)").dump());
}

// A question mark in the type marks an argument that may be left out. The two install commands are
// only looked up here and never called.
TEST(LocalModelCommands, AreRegisteredWithTheContractsArguments) {
  LocalModelHarness harness;
  const std::vector<std::pair<std::string, std::vector<app::ArgumentSpec>>> expected = {
      {"local_llm_probe", {{"baseUrl", "string?"}}},
      {"local_llm_list_models", {{"baseUrl", "string?"}}},
      {"local_llm_generate", {{"model", "string"}, {"prompt", "string"}, {"baseUrl", "string?"}}},
      {"local_mlx_probe", {{"baseUrl", "string?"}}},
      {"local_llm_install_ollama", {}},
      {"local_mlx_install", {}},
  };
  // Together with the lookup of each distinct name below, the equal count shows that nothing else
  // is registered.
  EXPECT_EQ(harness.table.commands().size(), expected.size());
  for (const auto& [name, arguments] : expected) {
    SCOPED_TRACE(name);
    const app::Command* command = harness.table.find(name);
    // A missing command has to end the test here, before the pointer is dereferenced.
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->kind, app::CommandKind::async);
    EXPECT_EQ(command->arguments, arguments);
  }
}

// The rows cover a missing `model`, a missing `prompt`, a number as the prompt, and a number or a
// boolean as the URL. The generate calls carry a working server's URL, so a command that went
// ahead despite the bad arguments would leave a request behind.
TEST(LocalModelCommands, RefuseMissingOrMistypedArgumentsBeforeAnyRequest) {
  FakeOllamaServer server({"m"});
  const std::vector<std::pair<std::string, Json>> calls = {
      {"local_llm_generate", {{"prompt", "p"}, {"baseUrl", server.base_url()}}},
      {"local_llm_generate", {{"model", "m"}, {"baseUrl", server.base_url()}}},
      {"local_llm_generate", {{"model", "m"}, {"prompt", 3}, {"baseUrl", server.base_url()}}},
      {"local_llm_probe", {{"baseUrl", 11434}}},
      {"local_llm_list_models", {{"baseUrl", true}}},
  };
  for (const auto& [name, arguments] : calls) {
    SCOPED_TRACE(arguments.dump());
    LocalModelHarness harness;
    auto outcome = harness.call(name, arguments);
    ASSERT_FALSE(outcome.has_value()) << outcome->dump();
    // Just the presence of the command's name is required, so the rest of the wording can change
    // without breaking this test.
    EXPECT_NE(outcome.error().find(name), std::string::npos) << outcome.error();
  }
  // One server is kept across the whole loop, so a single count at the end covers the calls
  // together.
  EXPECT_EQ(server.http().request_count(), 0U);
}

}  // namespace
}  // namespace loomi::runtimes

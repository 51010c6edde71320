// The calling convention every command shares: decoding before the command runs, the texts of
// rejections, absent vs null, unknown keys, and sync vs async dispatch.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "startup/core.hpp"
#include "memory_secret_store.hpp"
#include "test_support.hpp"

namespace loomi::app {

// A record argument with one required and two optional fields, so that errors inside a record can
// be tested as well as errors in plain arguments.
struct SampleParams {
  std::string prompt;
  std::optional<std::uint32_t> max_tokens;
  std::optional<std::vector<std::string>> tags;
};

}  // namespace loomi::app

namespace loomi::json {

// Fields are read in order and the first error is returned at once, so a record with a bad prompt
// and a bad max_tokens reports only the prompt.
template <>
struct Decoder<app::SampleParams> {
  static constexpr std::string_view contract_name = "SampleParams";
  static Decoded<app::SampleParams> decode(const Json& value) {
    if (auto object = expect_object(value); !object) return std::unexpected(object.error());
    app::SampleParams params;
    auto prompt = read_field<std::string>(value, "prompt");
    if (!prompt) return std::unexpected(prompt.error());
    params.prompt = *prompt;
    // Two layers: the outer result says whether decoding worked, the inner optional whether a
    // value was given. The check below is therefore true only for an error; an absent max_tokens
    // passes as a success holding an empty optional.
    auto max_tokens = read_field<std::optional<std::uint32_t>>(value, "max_tokens");
    if (!max_tokens) return std::unexpected(max_tokens.error());
    params.max_tokens = *max_tokens;
    auto tags = read_field<std::optional<std::vector<std::string>>>(value, "tags");
    if (!tags) return std::unexpected(tags.error());
    params.tags = *tags;
    return params;
  }
};

}  // namespace loomi::json

namespace loomi::app {

namespace {

using ::testing::HasSubstr;

// Counts the command bodies that were entered. It is atomic because echo_async adds to it on a
// runtime thread, and it outlives each fixture, so the constructor sets it back to 0.
std::atomic<int> runs{0};

boost::asio::awaitable<CommandOutcome> echo_async(CommandContext, std::string query_id,
                                                  std::optional<std::string> base_url) {
  ++runs;
  Json result = Json::object();
  result["query_id"] = query_id;
  result["base_url"] = base_url ? Json(*base_url) : Json(nullptr);
  // A thread id has no JSON form, so its hash is sent for the test to compare with the hash of its
  // own thread.
  result["thread"] = std::hash<std::thread::id>{}(std::this_thread::get_id());
  co_return result;
}

boost::asio::awaitable<CommandOutcome> failing_async(CommandContext) {
  co_return std::unexpected("Query not found: x");
}

// Registers two sync and two async commands that hand back what they were given, so the tests can
// judge decoding and dispatch by the outcome alone.
class CallingConvention : public ::testing::Test {
 protected:
  CallingConvention() {
    runs = 0;
    // Writes an empty optional as null, which lets a test see through the outcome that nothing was
    // given.
    table_.add_sync<SampleParams>("sample", {"params"},
                                  [](const CommandContext&, const SampleParams& params) -> CommandOutcome {
                                    ++runs;
                                    Json result = Json::object();
                                    result["prompt"] = params.prompt;
                                    result["max_tokens"] = params.max_tokens ? Json(*params.max_tokens) : Json(nullptr);
                                    result["tags"] = params.tags ? Json(*params.tags) : Json(nullptr);
                                    return result;
                                  });
    // Types and keys pair up by position: userId is the optional string, count the 32-bit number.
    table_.add_sync<std::optional<std::string>, std::uint32_t>(
        "two_args", {"userId", "count"},
        [](const CommandContext&, const std::optional<std::string>& user, std::uint32_t count) -> CommandOutcome {
          ++runs;
          return Json::array({user ? Json(*user) : Json(nullptr), count});
        });
    table_.add_async<std::string, std::optional<std::string>>("echo", {"queryId", "baseUrl"},
                                                              echo_async);
    table_.add_async("fails", {}, failing_async);
  }

  Router router() { return Router(table_, CommandContext{events_, environment_, runtime_.executor(), secrets_}); }

  platform::MapEnvironment environment_;
  testing::RecordingEventSink events_;
  testing::MemorySecretStore secrets_;
  CommandTable table_;
  // Declared last and so destroyed first, while the table, sink and store that its tasks may use
  // still exist.
  async::AsyncRuntime runtime_{2};
};

// text_contains lists fragments that must all appear in the error, which leaves the rest of the
// wording free to change.
struct RejectionCase {
  const char* name;
  const char* command;
  Json arguments;
  std::vector<std::string> text_contains;
};

TEST_F(CallingConvention, RejectsBeforeTheCommandRuns) {
  // The number cases sit just outside the type: 4294967296 is one more than the largest 32-bit
  // value. List items are counted from 0, so the 2 in {"a", 2} is "item 1". Where userId and count
  // are both wrong, the error must name userId, the key registered first.
  const std::vector<RejectionCase> cases = {
      {"unknown name", "Query", Json::object(), {"Query", "not found"}},
      {"name differing in case", "ECHO", Json::object(), {"ECHO", "not found"}},
      {"missing required", "echo", Json::object(), {"`queryId`", "`echo`"}},
      {"required given as null", "echo", {{"queryId", nullptr}}, {"`queryId`", "`echo`"}},
      {"string given a number", "echo", {{"queryId", 5}}, {"`queryId`", "`echo`", "string"}},
      {"optional of wrong type", "echo", {{"queryId", "q"}, {"baseUrl", true}}, {"`baseUrl`", "`echo`"}},
      {"record missing", "sample", Json::object(), {"`params`", "`sample`"}},
      {"record not an object", "sample", {{"params", "text"}}, {"`params`", "`sample`", "object"}},
      {"record missing its field", "sample", {{"params", Json::object()}}, {"`params`", "`sample`", "prompt"}},
      {"u32 negative", "sample", {{"params", {{"prompt", "p"}, {"max_tokens", -1}}}}, {"`params`", "max_tokens"}},
      {"u32 too large", "sample", {{"params", {{"prompt", "p"}, {"max_tokens", 4294967296ULL}}}}, {"`params`", "max_tokens"}},
      {"u32 fractional", "sample", {{"params", {{"prompt", "p"}, {"max_tokens", 1.5}}}}, {"`params`", "max_tokens"}},
      {"list with a bad item", "sample", {{"params", {{"prompt", "p"}, {"tags", {"a", 2}}}}}, {"`params`", "tags", "item 1"}},
      {"first bad key in table order wins", "two_args", {{"userId", 1}, {"count", "x"}}, {"`userId`"}},
      {"second key reported when first is fine", "two_args", {{"count", "x"}}, {"`count`", "`two_args`"}},
  };
  const auto dispatcher = router();
  for (const auto& c : cases) {
    // Names the case in a failure message, as the checks below are the same lines for every case.
    SCOPED_TRACE(c.name);
    const auto outcome = testing::call(dispatcher, c.command, c.arguments);
    ASSERT_FALSE(outcome.has_value());
    for (const auto& piece : c.text_contains) EXPECT_THAT(outcome.error(), HasSubstr(piece));
  }
  // Checked once after the loop, which is enough because the count only grows within a test.
  EXPECT_EQ(runs, 0) << "no rejected call may reach its command";
}

TEST_F(CallingConvention, AbsentAndNullMeanNotGivenAndUnknownKeysAreIgnored) {
  const auto dispatcher = router();
  // An empty string is a given value and arrives as "", unlike null. In the last case user_id is
  // an unknown key, so "alice" must win over "bob", and 4294967295, the largest 32-bit value, must
  // still be accepted.
  const std::vector<std::pair<Json, Json>> cases = {
      {{{"count", 3}}, Json::array({nullptr, 3})},
      {{{"count", 3}, {"userId", nullptr}}, Json::array({nullptr, 3})},
      {{{"count", 3}, {"userId", ""}}, Json::array({"", 3})},
      {{{"count", 4294967295U}, {"userId", "alice"}, {"user_id", "bob"}, {"extra", {1, 2}}},
       Json::array({"alice", 4294967295U})},
  };
  for (const auto& [arguments, expected] : cases) {
    SCOPED_TRACE(arguments.dump());
    const auto outcome = testing::call(dispatcher, "two_args", arguments);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(*outcome, expected);
  }

  // The same rules inside a record: max_tokens is null and tags is absent, and both come back as
  // null. The unknown keys are placed at both levels, temperature within the record and other
  // beside it.
  const auto record = testing::call(
      dispatcher, "sample",
      {{"params", {{"prompt", "hi"}, {"max_tokens", nullptr}, {"temperature", 0.2}}}, {"other", 1}});
  ASSERT_TRUE(record.has_value()) << record.error();
  // Comparing the dumped text also fixes the key order, which is the order in which the command
  // filled its result.
  EXPECT_EQ(record->dump(), R"({"prompt":"hi","max_tokens":null,"tags":null})");
}

TEST_F(CallingConvention, SyncCommandsAnswerOnTheCallingThreadBeforeDispatchReturns) {
  bool answered = false;
  std::thread::id answered_on;
  // Dispatched directly, because testing::call waits for the answer and would hide a late one. The
  // callback writes to locals by reference without any lock, which works only while the answer
  // comes on this thread before dispatch returns.
  router().dispatch("two_args", {{"count", 1}}, [&](CommandOutcome outcome) {
    answered = outcome.has_value();
    answered_on = std::this_thread::get_id();
  });
  EXPECT_TRUE(answered);
  EXPECT_EQ(answered_on, std::this_thread::get_id());
}

TEST_F(CallingConvention, AsyncCommandsRunOnTheRuntimeAndFailWithOneMessage) {
  const auto dispatcher = router();
  const auto outcome = testing::call(dispatcher, "echo", {{"queryId", "q1"}, {"baseUrl", "http://x"}});
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ((*outcome)["query_id"], "q1");
  EXPECT_EQ((*outcome)["base_url"], "http://x");
  // Differing hashes show that the body ran on another thread than the one waiting here.
  EXPECT_NE((*outcome)["thread"].get<std::size_t>(),
            std::hash<std::thread::id>{}(std::this_thread::get_id()));

  const auto failed = testing::call(dispatcher, "fails");
  ASSERT_FALSE(failed.has_value());
  // Compared whole, not by fragment: the command's message must arrive with nothing added.
  EXPECT_EQ(failed.error(), "Query not found: x");
}

TEST(ApplicationCommands, AnswerTheirFixedValues) {
  platform::MapEnvironment environment;
  testing::RecordingEventSink events;
  startup::Core core(environment, events, testing::memory_secret_store());
  // Asked twice, so an answer that is right only on the first call fails the test.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto version = testing::call(core.router(), "app_version");
    ASSERT_TRUE(version.has_value()) << version.error();
    EXPECT_EQ(*version, "0.4.4");
  }
  // Arguments a command does not take are ignored rather than rejected.
  EXPECT_TRUE(testing::call(core.router(), "app_version", {{"unused", 1}}).has_value());
  // Command names are matched with their case, so a capital A makes this an unknown command.
  EXPECT_FALSE(testing::call(core.router(), "App_version").has_value());
  // Neither building the core nor these calls may have emitted an event.
  EXPECT_TRUE(events.events().empty());
}

}  // namespace
}  // namespace loomi::app

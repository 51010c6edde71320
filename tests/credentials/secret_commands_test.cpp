// The secret commands as the page calls them: the three names, argument checks, results, failures
// of the store passed on, and values kept out of the log.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../app/memory_secret_store.hpp"
#include "../app/test_support.hpp"
#include "startup/core.hpp"
#include "logging/logging.hpp"

namespace loomi::credentials {
namespace {

using ::testing::HasSubstr;

constexpr const char* refusal_text =
    "Unknown secret name; the credential store keeps only \"quorvex_api_key\", "
    "\"jira_api_token\" and \"anthropic_api_key\"";

class SecretCommands : public ::testing::Test {
 protected:
  SecretCommands() {
    auto store = std::make_unique<testing::MemorySecretStore>();
    store_ = store.get();
    core_ = std::make_unique<startup::Core>(environment_, events_, std::move(store));
  }

  app::CommandOutcome call(std::string_view command, const Json& arguments) {
    return testing::call(core_->router(), command, arguments);
  }

  platform::MapEnvironment environment_;
  testing::RecordingEventSink events_;
  testing::MemorySecretStore* store_ = nullptr;
  std::unique_ptr<startup::Core> core_;
};

TEST_F(SecretCommands, OnlyTheThreeNamesReachTheStore) {
  const char* refused[] = {"",
                           "QUORVEX_API_KEY",
                           "quorvex_api_key ",
                           " jira_api_token",
                           "ANTHROPIC_API_KEY",
                           "anthropic_api_key ",
                           "jira_api_token\n",
                           "quorvex"};
  for (const char* name : refused) {
    for (const char* command : {"secret_save", "secret_read", "secret_delete"}) {
      SCOPED_TRACE(std::string(command) + " '" + name + "'");
      const auto outcome = call(command, Json{{"name", name}, {"value", "v"}});
      ASSERT_FALSE(outcome.has_value());
      EXPECT_EQ(outcome.error(), refusal_text);
    }
  }
  EXPECT_EQ(store_->calls, 0);
  EXPECT_TRUE(store_->values().empty());
}

TEST_F(SecretCommands, MissingOrMistypedArgumentsAreRejectedBeforeTheCommandRuns) {
  struct Case {
    const char* command;
    Json arguments;
    const char* key;
  };
  const Case cases[] = {
      {"secret_save", {{"value", "v"}}, "name"},
      {"secret_save", {{"name", "quorvex_api_key"}}, "value"},
      {"secret_save", {{"name", "quorvex_api_key"}, {"value", nullptr}}, "value"},
      {"secret_save", {{"name", "quorvex_api_key"}, {"value", 42}}, "value"},
      {"secret_read", Json::object(), "name"},
      {"secret_read", {{"name", Json::array({"quorvex_api_key"})}}, "name"},
      {"secret_delete", {{"name", false}}, "name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.arguments.dump());
    const auto outcome = call(c.command, c.arguments);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_THAT(outcome.error(), HasSubstr(c.command));
    EXPECT_THAT(outcome.error(), HasSubstr(std::string("`") + c.key + "`"));
  }
  EXPECT_EQ(store_->calls, 0);
}

TEST_F(SecretCommands, EachSecretIsSavedReadAndDeletedUnderItsOwnName) {
  EXPECT_EQ(call("secret_read", {{"name", "quorvex_api_key"}}), Json(nullptr));

  EXPECT_EQ(call("secret_save", {{"name", "quorvex_api_key"}, {"value", "relay-key-1"}}),
            Json(nullptr));
  EXPECT_EQ(call("secret_save", {{"name", "jira_api_token"}, {"value", "jira-token"}}),
            Json(nullptr));
  EXPECT_EQ(call("secret_save", {{"name", "anthropic_api_key"}, {"value", "sk-ant-own"}}),
            Json(nullptr));
  EXPECT_EQ(
      call("secret_save", {{"name", "quorvex_api_key"}, {"value", "relay-key-2"}, {"extra", 1}}),
      Json(nullptr));
  EXPECT_EQ(store_->values(),
            (std::map<std::string, std::string>{{"anthropic_api_key", "sk-ant-own"},
                                                {"jira_api_token", "jira-token"},
                                                {"quorvex_api_key", "relay-key-2"}}));
  EXPECT_EQ(call("secret_read", {{"name", "anthropic_api_key"}}), Json("sk-ant-own"));
  EXPECT_EQ(call("secret_read", {{"name", "quorvex_api_key"}}), Json("relay-key-2"));
  EXPECT_EQ(call("secret_read", {{"name", "jira_api_token"}}), Json("jira-token"));

  EXPECT_EQ(call("secret_delete", {{"name", "quorvex_api_key"}}), Json(nullptr));
  EXPECT_EQ(call("secret_read", {{"name", "quorvex_api_key"}}), Json(nullptr));
  EXPECT_EQ(call("secret_delete", {{"name", "quorvex_api_key"}}), Json(nullptr));
  EXPECT_EQ(call("secret_read", {{"name", "jira_api_token"}}), Json("jira-token"));
}

TEST_F(SecretCommands, AFailingStoreRejectsEveryCallWithItsMessage) {
  store_->fail_with("The system keyring is locked");
  const std::pair<const char*, Json> calls[] = {
      {"secret_save", {{"name", "jira_api_token"}, {"value", "t"}}},
      {"secret_read", {{"name", "jira_api_token"}}},
      {"secret_delete", {{"name", "quorvex_api_key"}}},
  };
  for (const auto& [command, arguments] : calls) {
    SCOPED_TRACE(command);
    const auto outcome = call(command, arguments);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), "The system keyring is locked");
  }
  EXPECT_EQ(store_->calls, 3);
}

TEST_F(SecretCommands, ValuesNeverReachTheLogEvenAtTrace) {
  // The writer can be installed once per process; a repeated run keeps the first.
  static const bool installed =
      logging::install(*logging::LogFilter::parse("trace"), logging::Destination::standard_error)
          .has_value();
  ASSERT_TRUE(installed);
  const std::string value = "sk-very-secret-7f3a";
  ::testing::internal::CaptureStderr();
  call("secret_save", {{"name", "quorvex_api_key"}, {"value", value}});
  call("secret_read", {{"name", "quorvex_api_key"}});
  call("secret_save", {{"name", value}, {"value", value}});  // a page that mixed up its arguments
  store_->fail_with("The credential store failed: no room");
  call("secret_save", {{"name", "jira_api_token"}, {"value", value}});
  call("secret_read", {{"name", "jira_api_token"}});
  const std::string log = ::testing::internal::GetCapturedStderr();

  // The commands did log, so the check below looks at real records.
  EXPECT_THAT(log, HasSubstr("secret_save quorvex_api_key"));
  EXPECT_THAT(log,
              HasSubstr("secret_read jira_api_token failed: The credential store failed: no room"));
  EXPECT_THAT(log, ::testing::Not(HasSubstr("very-secret")));
}

}  // namespace
}  // namespace loomi::credentials

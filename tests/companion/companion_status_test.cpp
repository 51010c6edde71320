// `companion_status` driven through the command layer, as the page calls it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../app/memory_secret_store.hpp"
#include "../app/test_support.hpp"
#include "startup/core.hpp"
#include "companion_window/companion_status.hpp"
#include "temp_dir.hpp"

namespace loomi::companion_window {
namespace {

using ::testing::HasSubstr;
using Vars = std::map<std::string, std::string, std::less<>>;

constexpr const char* soul_text = R"({"name": "Pip", "personality": "dry", "hatched_at": "2024-03-01T12:00:00Z"})";

// Runs one command against a newly built core that is given only these variables. The environment
// and the event sink are declared before the core, so they are still alive when it is destroyed.
app::CommandOutcome call_status(const Vars& vars, const Json& arguments) {
  platform::MapEnvironment environment(vars);
  testing::RecordingEventSink events;
  startup::Core core(environment, events, testing::memory_secret_store());
  return testing::call(core.router(), "companion_status", arguments);
}

TEST(CompanionStatus, AnswersTheFullRecordInKeyOrder) {
  testing::TempDir config;  // an empty configuration directory: no soul
  const auto outcome = call_status({{"XDG_CONFIG_HOME", config.path().string()}}, {{"userId", "alice"}});
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  // alice: a common axolotl with × eyes (fixture_source.py); the axolotl never draws on its
  // top line, so the sprite has four lines.
  EXPECT_EQ(outcome->dump(),
            "{\"species\":\"axolotl\",\"rarity\":\"common\",\"name\":\"axolotl\",\"shiny\":false,"
            "\"eye\":\"\u00D7\",\"hat\":\"None\","
            "\"stats\":{\"debugging\":65,\"patience\":1,\"chaos\":8,\"wisdom\":12,\"snark\":37},"
            "\"sprite\":\"}~(______)~{\\n}~(\u00D7 .. \u00D7)~{\\n  ( .--. )  \\n  (_/  \\\\_)  \"}");
}

TEST(CompanionStatus, ChoosesTheUserIdFromArgumentThenUserThenUsername) {
  struct Case {
    const char* what;
    Vars vars;
    Json arguments;
    const char* species;  // of the user id that should win, from fixture_source.py
    const char* hat;
  };
  // The ids lead to different species, so the species shows which id won: dave is an owl, the
  // empty id a goose, bob a blob, carol a duck and anonymous a capybara. Null counts as absent,
  // while an empty string is an id of its own. The byte 0xFF cannot occur in UTF-8, so that USER
  // is passed over. Had "user_id" been honoured, alice would have given an axolotl.
  const Case cases[] = {
      {"argument wins", {{"USER", "bob"}}, {{"userId", "dave"}}, "owl", "Propeller"},
      {"empty argument is an id", {{"USER", "bob"}}, {{"userId", ""}}, "goose", "None"},
      {"no argument: USER", {{"USER", "bob"}, {"USERNAME", "carol"}}, Json::object(), "blob", "None"},
      {"null argument: USER", {{"USER", "bob"}}, {{"userId", nullptr}}, "blob", "None"},
      {"no USER: USERNAME", {{"USERNAME", "carol"}}, Json::object(), "duck", "None"},
      {"USER not UTF-8: USERNAME", {{"USER", "b\xffob"}, {"USERNAME", "carol"}}, Json::object(), "duck", "None"},
      {"neither: anonymous", {}, Json::object(), "capybara", "Tophat"},
      {"unknown keys ignored", {}, {{"user_id", "alice"}}, "capybara", "Tophat"},
  };
  for (const auto& [what, vars, arguments, species, hat] : cases) {
    SCOPED_TRACE(what);
    testing::TempDir config;
    Vars with_config = vars;
    // An empty configuration folder means no soul is found, which is why the name is expected to
    // equal the species below.
    with_config["XDG_CONFIG_HOME"] = config.path().string();
    const auto outcome = call_status(with_config, arguments);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ((*outcome)["species"], species);
    EXPECT_EQ((*outcome)["name"], species);
    EXPECT_EQ((*outcome)["hat"], hat);
  }
}

TEST(CompanionStatus, ReadsTheSoulFromTheQuorvexFolderOfTheConfigDirectory) {
  testing::TempDir xdg;
  // The two souls carry different names, Pip and Homer, so the name in the answer tells which file
  // was read.
  xdg.write("quorvex/companion.json", soul_text);
  testing::TempDir home;
  home.write(".config/quorvex/companion.json",
             R"({"name": "Homer", "personality": "x", "hatched_at": "2024-03-01T12:00:00Z"})");
  const std::string xdg_path = xdg.path().string();
  const std::string home_path = home.path().string();

  struct Case {
    const char* what;
    Vars vars;
    const char* name;
  };
  // A relative or empty XDG_CONFIG_HOME is treated as if it were not set, and the search falls
  // through to HOME.
  const Case cases[] = {
      {"XDG_CONFIG_HOME first", {{"XDG_CONFIG_HOME", xdg_path}, {"HOME", home_path}}, "Pip"},
      {"else HOME/.config", {{"HOME", home_path}}, "Homer"},
      {"relative XDG_CONFIG_HOME ignored", {{"XDG_CONFIG_HOME", "relative"}, {"HOME", home_path}}, "Homer"},
      {"empty XDG_CONFIG_HOME ignored", {{"XDG_CONFIG_HOME", ""}, {"HOME", home_path}}, "Homer"},
  };
  for (const auto& [what, vars, name] : cases) {
    SCOPED_TRACE(what);
    const auto outcome = call_status(vars, {{"userId", "alice"}});
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ((*outcome)["name"], name);
    EXPECT_EQ((*outcome)["species"], "axolotl");  // the soul never changes the creature
  }
}

TEST(CompanionStatus, WithoutAUsableHomeVariableTakesTheAccountsHomeNeverTheWorkingDirectory) {
  // Fixed answers replace the account lookup, so the result does not depend on the machine or the
  // user running the test.
  const platform::HomeLookup account_home = [] { return std::optional<std::filesystem::path>("/home/acct"); };
  const platform::HomeLookup no_account_home = [] { return std::optional<std::filesystem::path>(); };
  struct Case {
    const char* what;
    Vars vars;
    // Held by reference; the two named lookups above live longer than the array.
    const platform::HomeLookup& lookup;
    std::optional<std::filesystem::path> expected;  // nothing: a failure
  };
  // A relative HOME counts as missing. Without an account home it has to produce an error, since
  // using it would make the folder depend on the working directory.
  const Case cases[] = {
      {"HOME wins over the account", {{"HOME", "/home/ann"}}, account_home, "/home/ann/.config/quorvex"},
      {"HOME unset", {}, account_home, "/home/acct/.config/quorvex"},
      {"HOME relative", {{"HOME", "relative/home"}}, account_home, "/home/acct/.config/quorvex"},
      {"no home anywhere", {}, no_account_home, std::nullopt},
      {"relative HOME and no account home", {{"HOME", "relative/home"}}, no_account_home, std::nullopt},
  };
  for (const auto& [what, vars, lookup, expected] : cases) {
    SCOPED_TRACE(what);
    // Calls the function directly because call_status offers no way to pass in a lookup.
    const auto directory = companion_directory(platform::MapEnvironment(vars), lookup);
    if (expected) {
      ASSERT_TRUE(directory.has_value()) << directory.error();
      EXPECT_EQ(*directory, *expected);
    } else {
      ASSERT_FALSE(directory.has_value()) << *directory;
      EXPECT_THAT(directory.error(), HasSubstr("cannot find the configuration folder"));
    }
  }
}

TEST(CompanionStatus, RejectsAUserIdThatIsNotAString) {
  // Null is left out because it stands for an absent argument. An array is refused even when its
  // one element would be a valid id.
  for (const Json& value : {Json(5), Json(true), Json::object(), Json::array({"alice"})}) {
    SCOPED_TRACE(value.dump());
    const auto outcome = call_status({}, {{"userId", value}});
    ASSERT_FALSE(outcome.has_value());
    // The message has to name both the argument and the command, so the caller can tell what was
    // refused.
    EXPECT_THAT(outcome.error(), HasSubstr("userId"));
    EXPECT_THAT(outcome.error(), HasSubstr("companion_status"));
  }
}

}  // namespace
}  // namespace loomi::companion_window

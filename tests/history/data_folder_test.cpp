// Where the history lives: the user's data folder, found the freedesktop way, and what the
// history answers when there is none.

#include <gmock/gmock.h>

#include "history/history_service.hpp"
#include "platform/config_dir.hpp"
#include "run_coroutines.hpp"

namespace loomi::history {
namespace {

struct DataFolderCase {
  std::string label;
  std::map<std::string, std::string, std::less<>> variables;
  std::optional<std::filesystem::path> account_home;
  std::optional<std::filesystem::path> expected;  // nothing: no folder
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DataFolderCase; without it a failing case would print as raw bytes.
void PrintTo(const DataFolderCase& folder_case, std::ostream* out) { *out << folder_case.label; }

class DataFolder : public ::testing::TestWithParam<DataFolderCase> {};

TEST_P(DataFolder, FollowsTheFreedesktopRules) {
  const platform::MapEnvironment environment(GetParam().variables);
  const auto home = GetParam().account_home;
  // The account's home is handed in as a function, so a case can say there is none by returning
  // nullopt.
  const auto found = platform::user_data_dir(environment, [home] { return home; });
  if (GetParam().expected) {
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(*found, *GetParam().expected);
  } else {
    ASSERT_FALSE(found);
    EXPECT_THAT(found.error(), ::testing::HasSubstr("XDG_DATA_HOME"));
  }
}

// The cases go down the order of choice: an absolute XDG_DATA_HOME is used as it is, a relative or
// empty one is passed over for HOME plus .local/share, and a relative HOME is passed over in turn
// for the account's home. With none of them the result is an error, not a guess.
INSTANTIATE_TEST_SUITE_P(
    Variables, DataFolder,
    ::testing::Values(
        DataFolderCase{
            "data_home", {{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}}, "/account", "/data"},
        DataFolderCase{"relative_data_home_ignored",
                       {{"XDG_DATA_HOME", "data"}, {"HOME", "/home/u"}},
                       "/account",
                       "/home/u/.local/share"},
        DataFolderCase{"empty_data_home_ignored",
                       {{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}},
                       "/account",
                       "/home/u/.local/share"},
        DataFolderCase{
            "account_home_last", {{"HOME", "relative"}}, "/account", "/account/.local/share"},
        DataFolderCase{"none", {}, std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<DataFolderCase>& param_info) {
      // Labels become part of the test names, so they must be unique and made of letters, digits
      // and underscores.
      return param_info.param.label;
    });

TEST(HistoryWithoutAFolder, SaysSoInItsStatusAndFailsEachCommandWithTheReason) {
  // Built from an error instead of a folder, the service still runs commands: the callback gets a
  // store whose status carries the reason.
  HistoryService service(std::unexpected(std::string("no home folder for this account")));
  auto status = loomi::testing::run_awaitable(
      service.run([](HistoryStore& store, std::int64_t) -> HistoryService::Outcome {
        return status_json(store.status());
      }));
  ASSERT_TRUE(status) << status.error();
  // The whole text is compared, so the key order and the explicit null for moved_to count too.
  EXPECT_EQ(
      status->dump(),
      R"({"state":"unavailable","notice":"failed","moved_to":null,"detail":"no home folder for this account"})");
  auto listed = loomi::testing::run_awaitable(service.run(
      [](HistoryStore& store, std::int64_t) { return store.list(std::nullopt, 0, 50); }));
  ASSERT_FALSE(listed);
  EXPECT_THAT(listed.error(), ::testing::HasSubstr("no home folder for this account"));
}

}  // namespace
}  // namespace loomi::history

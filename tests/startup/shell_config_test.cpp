// What start-up runs the shell with.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/environment.hpp"

#include "startup/app_identity.hpp"
#include "startup/shell_config.hpp"

namespace loomi::startup {
namespace {

TEST(ShellConfig, OnlyTheMainWindowMayHandLinksToTheSystem) {
  const auto config = shell_config(platform::MapEnvironment());
  const auto may_open_links = [&](std::string_view label) {
    return std::ranges::find(config.link_opening_windows, label) != config.link_opening_windows.end();
  };
  EXPECT_TRUE(may_open_links("main"));
  EXPECT_FALSE(may_open_links("companion"));
  EXPECT_FALSE(may_open_links("Main"));
}

TEST(ShellConfig, TheMainWindowShowsTheIndexPageUnderTheProductName) {
  const auto built = build_shell_config(platform::MapEnvironment());
  ASSERT_TRUE(built) << built.error();
  ASSERT_EQ(built->startup_windows.size(), 1U);
  const auto& main_window = built->startup_windows.front();
  EXPECT_EQ(main_window.label, "main");
  EXPECT_EQ(main_window.page, "index.html");
  EXPECT_EQ(main_window.title, "Nimbo Zorbi Coding");
  EXPECT_EQ((std::pair{main_window.width, main_window.height}), (std::pair{1200, 800}));
  EXPECT_EQ((std::pair{main_window.min_width, main_window.min_height}),
            (std::pair{std::optional(800), std::optional(600)}));
}

// The page fetches the update check from GitHub and asks the relay's setup concierge itself; the
// policy names exactly those origins, following QUORVEX_RELAY_URL when it is set.
TEST(ShellConfig, ThePageMayReachGitHubAndTheRelayItsCoreUses) {
  const struct {
    std::map<std::string, std::string, std::less<>> variables;
    std::vector<std::string> origins;
  } cases[] = {
      {{}, {"https://api.github.com", "https://api.quorvex.ai"}},
      {{{"QUORVEX_RELAY_URL", " "}}, {"https://api.github.com", "https://api.quorvex.ai"}},
      {{{"QUORVEX_RELAY_URL", "http://127.0.0.1:47820/production/v2/"}},
       {"https://api.github.com", "http://127.0.0.1:47820"}},
      {{{"QUORVEX_RELAY_URL", "HTTPS://Relay.Example:8443/production"}},
       {"https://api.github.com", "https://relay.example:8443"}},
      // Not a web origin, or one that would write a directive of its own: the page reaches no relay.
      {{{"QUORVEX_RELAY_URL", "ftp://relay.example"}}, {"https://api.github.com"}},
      {{{"QUORVEX_RELAY_URL", "https://a.example; script-src *"}}, {"https://api.github.com"}},
  };
  for (const auto& [variables, origins] : cases) {
    const platform::MapEnvironment environment(variables);
    EXPECT_EQ(page_connect_origins(environment), origins) << testing::PrintToString(variables);
    const auto policy = shell_config(environment).content_policy;
    std::string expected_connect = "connect-src 'self'";
    for (const auto& origin : origins) expected_connect += " " + origin;
    EXPECT_TRUE(policy.ends_with(expected_connect)) << policy;
  }
}

TEST(AppIdentity, VersionNumbersSpellTheVersionText) {
  const auto& [major, minor, patch] = app_version_numbers;
  EXPECT_EQ(std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch), app_version);
}

}  // namespace
}  // namespace loomi::startup

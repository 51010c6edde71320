// What start-up runs the shell with.

#include <gtest/gtest.h>

#include <algorithm>

#include "startup/app_identity.hpp"
#include "startup/shell_config.hpp"

namespace loomi::startup {
namespace {

TEST(ShellConfig, OnlyTheMainWindowMayHandLinksToTheSystem) {
  const auto config = shell_config();
  const auto may_open_links = [&](std::string_view label) {
    return std::ranges::find(config.link_opening_windows, label) != config.link_opening_windows.end();
  };
  EXPECT_TRUE(may_open_links("main"));
  EXPECT_FALSE(may_open_links("companion"));
  EXPECT_FALSE(may_open_links("Main"));
}

TEST(ShellConfig, TheMainWindowShowsTheIndexPageUnderTheProductName) {
  const auto built = build_shell_config();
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

TEST(AppIdentity, VersionNumbersSpellTheVersionText) {
  const auto& [major, minor, patch] = app_version_numbers;
  EXPECT_EQ(std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch), app_version);
}

}  // namespace
}  // namespace loomi::startup

// The name and place a page's download is saved under.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/download_destination.hpp"

namespace loomi::platform {
namespace {

TEST(DownloadDestination, KeepsOnlyAPlainFileNameOfTheSuggestion) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"quorvex-chat-1765000000000.json", "quorvex-chat-1765000000000.json"},
      {"../../.bashrc", ".bashrc"},
      {"/etc/passwd", "passwd"},
      {"folder\\evil.md", "evil.md"},
      {"line\nbreak\t.md", "linebreak.md"},
      {"", "download"},
      {".", "download"},
      {"..", "download"},
      {"a/..", "download"},
      {"chat/", "download"},
  };
  for (const auto& [suggested, expected] : cases) {
    EXPECT_EQ(download_file_name(suggested), expected) << suggested;
  }
}

TEST(DownloadDestination, NumbersANameThatIsTakenAndNeverReturnsAnExistingPath) {
  const std::filesystem::path folder = "/home/someone/Downloads";
  const std::set<std::filesystem::path> existing = {
      folder / "chat.json", folder / "chat (1).json", folder / "notes", folder / ".hidden"};
  const auto taken = [&](const std::filesystem::path& path) { return existing.contains(path); };
  EXPECT_EQ(free_download_path(folder, "fresh.md", taken), folder / "fresh.md");
  EXPECT_EQ(free_download_path(folder, "chat.json", taken), folder / "chat (2).json");
  EXPECT_EQ(free_download_path(folder, "notes", taken), folder / "notes (1)");
  EXPECT_EQ(free_download_path(folder, ".hidden", taken), folder / ".hidden (1)");
}

}  // namespace
}  // namespace loomi::platform

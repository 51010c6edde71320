// Which dropped files are read for the page, and how much of each.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dropped_files.hpp"

namespace loomi::platform {
namespace {

class DroppedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("loomi-dropped-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string file(const std::string& name, const std::string& bytes) {
    const auto path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  std::filesystem::path folder_;
};

TEST_F(DroppedFiles, ReadsWhatFitsAndSaysWhyTheRestWasNot) {
  const std::string small = "print('hi')\n";
  const std::string binary("\x89PNG\0\0", 6);
  const std::string at_limit(dropped_file_limit, 'a');
  const std::string over_limit(dropped_file_limit + 1, 'b');
  const auto folder = (folder_ / "src");
  std::filesystem::create_directories(folder);
  const std::vector<std::string> paths = {
      file("main.py", small),          file("logo.png", binary), file("big.txt", at_limit),
      file("huge.log", over_limit),    folder.string(),          (folder_ / "gone.txt").string(),
  };
  const auto files = read_dropped_files(paths);
  ASSERT_EQ(files.size(), paths.size());
  struct Expected {
    std::string name;
    std::uintmax_t size;
    std::optional<std::string> bytes;
    std::string refused;
  };
  // Binary files are read too: the page decides what is text.
  const std::vector<Expected> expected = {
      {"main.py", small.size(), small, ""},
      {"logo.png", 6, binary, ""},
      {"big.txt", dropped_file_limit, at_limit, ""},
      {"huge.log", dropped_file_limit + 1, std::nullopt, "tooLarge"},
      {"src", 0, std::nullopt, "unreadable"},
      {"gone.txt", 0, std::nullopt, "unreadable"},
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(files[i].name, expected[i].name);
    EXPECT_EQ(files[i].size, expected[i].size) << expected[i].name;
    EXPECT_EQ(files[i].bytes, expected[i].bytes) << expected[i].name;
    EXPECT_EQ(files[i].refused, expected[i].refused) << expected[i].name;
  }
}

TEST_F(DroppedFiles, StopsReadingAtTheDropsTotal) {
  // Five files at the per-file limit nearly fill the total; the sixth would pass it, and an empty
  // one after it still fits.
  static_assert(5 * dropped_file_limit <= dropped_total_limit && 6 * dropped_file_limit > dropped_total_limit);
  const std::string chunk(dropped_file_limit, 'x');
  std::vector<std::string> paths;
  for (int i = 0; i < 6; ++i) paths.push_back(file("part" + std::to_string(i) + ".txt", chunk));
  paths.push_back(file("tail.txt", ""));
  const auto files = read_dropped_files(paths);
  ASSERT_EQ(files.size(), 7u);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(files[i].bytes.has_value()) << i;
  EXPECT_EQ(files[5].refused, "totalTooLarge");
  EXPECT_FALSE(files[5].bytes.has_value());
  EXPECT_EQ(files[6].bytes, std::string());
}

}  // namespace
}  // namespace loomi::platform

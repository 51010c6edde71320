#pragma once

// What the history's tests share: a fresh folder per test, a store in it, messages made short,
// and a way to look at the file with SQLite itself, past the store.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "history/history_store.hpp"

namespace loomi::history::testing {

class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("history-test-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline HistoryMessage message(std::string role, std::string content) {
  HistoryMessage result;
  result.role = std::move(role);
  result.content = std::move(content);
  return result;
}

inline HistoryMessage user(std::string content) { return message("user", std::move(content)); }
inline HistoryMessage assistant(std::string content) {
  return message("assistant", std::move(content));
}

inline std::string file_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// SQLite opened directly on the file, for what the store does not show: rows of the index, the
// schema version, a file of an older or newer version made by hand.
class RawDatabase {
 public:
  explicit RawDatabase(const std::filesystem::path& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &handle_), SQLITE_OK);
  }
  ~RawDatabase() { sqlite3_close(handle_); }
  RawDatabase(const RawDatabase&) = delete;
  RawDatabase& operator=(const RawDatabase&) = delete;

  void execute(const std::string& sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
  }

  // The first column of every row, as text.
  std::vector<std::string> column(const std::string& sql) {
    std::vector<std::string> values;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
        << sqlite3_errmsg(handle_);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(statement, 0);
      values.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
    }
    sqlite3_finalize(statement);
    return values;
  }

  std::int64_t number(const std::string& sql) {
    const auto values = column(sql);
    return values.empty() ? -1 : std::stoll(values.front());
  }

 private:
  sqlite3* handle_ = nullptr;
};

// A store in a fresh folder, the time in each call moving on by a second.
class StoreTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return folder_.path() / "data" / "history.sqlite3"; }

  HistoryStore open_store(StoreOptions options = {}) {
    if (options.file.empty()) options.file = file();
    return HistoryStore::open(std::move(options), next_time());
  }

  std::int64_t next_time() { return now_ms_ += 1000; }

  // Saves and expects it to work.
  void save(HistoryStore& store, const std::string& id, std::uint32_t start,
            std::vector<HistoryMessage> messages) {
    auto saved = store.save_messages(id, start, messages, next_time());
    ASSERT_TRUE(saved) << saved.error();
  }

  // The positions of the message hits (title hits as -1), conversation by conversation.
  static std::vector<std::pair<std::string, std::int64_t>> hit_places(const Json& answer) {
    std::vector<std::pair<std::string, std::int64_t>> places;
    for (const auto& hit : answer.at("hits")) {
      places.emplace_back(
          hit.at("conversation_id").get<std::string>(),
          hit.at("position").is_null() ? -1 : hit.at("position").get<std::int64_t>());
    }
    return places;
  }

  TempFolder folder_;
  std::int64_t now_ms_ = 1'700'000'000'000;
};

}  // namespace loomi::history::testing

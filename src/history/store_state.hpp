#pragma once

// What a HistoryStore holds between calls: its options, the open file (or why there is none)
// and the status the page is shown. Shared by the files that implement the store's commands.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "history/history_store.hpp"
#include "history/sqlite_database.hpp"
#include "history/store_opening.hpp"

namespace loomi::history {

struct HistoryStore::State {
  StoreOptions options;
  std::optional<OpenedStore> opened;
  StoreStatus status;
  // Nowhere to open a file: never tried.
  bool placeless = false;

  // The open file, opened now when it was not (a store that failed to open tries again at
  // every call), or the message the command fails with.
  std::expected<SqliteDatabase*, std::string> readable();
  // As readable(), and refused while the file is open read only.
  std::expected<SqliteDatabase*, std::string> writable();

  void try_open(std::int64_t now_ms);
};

// The message a command fails with when SQLite refused a write: a full disk says so plainly.
std::string write_failure(const SqliteError& error);
std::string read_failure(const SqliteError& error);

std::int64_t system_now_ms();

}  // namespace loomi::history

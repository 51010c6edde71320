#pragma once

// Opening the history file, with every fault it can meet on the way: the lock held by another
// running copy, a damaged file (moved aside, never deleted, and a fresh one started), a file of
// a newer schema (opened read only), anything else (the store stays closed and is tried again
// at the next command).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "history/history_store.hpp"
#include "history/sqlite_database.hpp"
#include "history/store_lock.hpp"

namespace loomi::history {

struct OpenedStore {
  std::optional<StoreLock> lock;
  SqliteDatabase database;
  bool read_only = false;
  // Where a damaged file went, when this open moved one aside.
  std::optional<std::filesystem::path> moved_to;
};

struct OpenFailure {
  std::string notice;  // "in_use" or "failed"
  std::string detail;
};

std::expected<OpenedStore, OpenFailure> open_store_file(const StoreOptions& options,
                                                        std::int64_t now_ms);

// `<file>.corrupt-<YYYYMMDDTHHMMSSZ>` for the UTC time `now_ms`.
std::filesystem::path moved_aside_name(const std::filesystem::path& file, std::int64_t now_ms);

}  // namespace loomi::history

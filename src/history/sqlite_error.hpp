#pragma once

// A failed SQLite call as a value: the extended result code and SQLite's own words.

#include <expected>
#include <string>

namespace loomi::history {

struct SqliteError {
  int code = 0;  // extended result code (SQLITE_IOERR_WRITE, SQLITE_CORRUPT_INDEX, ...)
  std::string message;

  // The primary result code (SQLITE_FULL, SQLITE_CORRUPT, ...) the extended one refines.
  int primary_code() const { return code & 0xFF; }
};

template <class T>
using SqliteResult = std::expected<T, SqliteError>;

}  // namespace loomi::history

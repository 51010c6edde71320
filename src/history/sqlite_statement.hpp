#pragma once

// One prepared SQLite statement, owned. Values only ever reach SQL through bind_*, never
// through the text of the statement. Indexes of parameters start at 1, of columns at 0, as in
// SQLite itself.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "history/sqlite_error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace loomi::history {

class SqliteStatement {
 public:
  SqliteStatement(sqlite3* database, sqlite3_stmt* statement)
      : database_(database), statement_(statement) {}
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&& other) noexcept;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  ~SqliteStatement();

  // Text is bound with its length, so a NUL inside stays part of it.
  SqliteResult<void> bind_text(int index, std::string_view value);
  SqliteResult<void> bind_int64(int index, std::int64_t value);
  SqliteResult<void> bind_double(int index, double value);
  SqliteResult<void> bind_null(int index);
  SqliteResult<void> bind_blob(int index, std::span<const std::byte> value);
  // Null when the value is absent.
  SqliteResult<void> bind_optional_text(int index, const std::optional<std::string>& value);
  SqliteResult<void> bind_optional_int64(int index, std::optional<std::int64_t> value);
  SqliteResult<void> bind_optional_double(int index, std::optional<double> value);

  // True while it yields a row, false once it is done.
  SqliteResult<bool> step();
  // Runs a statement that yields no row (or whose rows are of no interest) to its end.
  SqliteResult<void> run();
  // Ready to step again from the start, with the same bindings until they are replaced.
  void reset();

  bool column_is_null(int index) const;
  std::int64_t column_int64(int index) const;
  double column_double(int index) const;
  // Valid until the next step, reset or column read of the same column as another type.
  std::string_view column_text(int index) const;
  std::string column_string(int index) const { return std::string(column_text(index)); }
  std::optional<std::string> column_optional_text(int index) const;
  std::optional<std::int64_t> column_optional_int64(int index) const;
  std::optional<double> column_optional_double(int index) const;
  std::span<const std::byte> column_blob(int index) const;

 private:
  SqliteResult<void> checked(int result) const;

  sqlite3* database_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace loomi::history

#pragma once

// One SQLite connection, owned: opened with extended result codes, closed when it goes.
// Statements come from prepare() with their values bound afterwards; execute() is for the
// fixed statements of our own code (schema, pragmas, transaction control), never for text
// that came from outside.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "history/sqlite_error.hpp"
#include "history/sqlite_statement.hpp"

struct sqlite3;

namespace loomi::history {

enum class OpenMode { read_write_create, read_only };

class SqliteDatabase {
 public:
  static SqliteResult<SqliteDatabase> open(const std::filesystem::path& file, OpenMode mode);

  SqliteDatabase(SqliteDatabase&& other) noexcept;
  SqliteDatabase& operator=(SqliteDatabase&& other) noexcept;
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;
  ~SqliteDatabase();

  SqliteResult<SqliteStatement> prepare(std::string_view sql);
  // Runs one or more fixed statements with no parameters.
  SqliteResult<void> execute(std::string_view sql);
  // The first column of the first row of a fixed statement (a pragma's value, a count).
  SqliteResult<std::int64_t> query_int64(std::string_view sql);

  std::int64_t last_insert_rowid() const;
  // Rows changed by the last INSERT, UPDATE or DELETE.
  std::int64_t changes() const;
  // True inside a transaction; SQLite ends one by itself after some failures (a full disk).
  bool in_transaction() const;
  void set_busy_timeout(int milliseconds);
  // Whether closing the last connection folds the -wal journal into the file and removes it.
  // Off while a file is not yet known to be sound, so a damaged one is left as it was found.
  void set_checkpoint_on_close(bool enabled);

 private:
  explicit SqliteDatabase(sqlite3* handle) : handle_(handle) {}
  SqliteError last_error(int code) const;

  sqlite3* handle_ = nullptr;
};

// BEGIN IMMEDIATE on construction through begin(); ROLLBACK when it goes without commit(), so
// every early return of a failed write leaves the file as it was.
class SqliteTransaction {
 public:
  static SqliteResult<SqliteTransaction> begin(SqliteDatabase& database);
  SqliteTransaction(SqliteTransaction&& other) noexcept;
  SqliteTransaction& operator=(SqliteTransaction&&) = delete;
  SqliteTransaction(const SqliteTransaction&) = delete;
  ~SqliteTransaction();

  SqliteResult<void> commit();

 private:
  explicit SqliteTransaction(SqliteDatabase& database) : database_(&database) {}
  SqliteDatabase* database_ = nullptr;
};

}  // namespace loomi::history

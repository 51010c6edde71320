/*
 * Wraps SQLite's C connection and its transactions as owned objects whose failures come back as
 * SqliteResult values. Statements handed out by a connection keep its raw handle, while a
 * transaction points at the SqliteDatabase object itself, so that object must neither move nor go
 * while a transaction on it is live.
 */
#include "history/sqlite_database.hpp"

#include <sqlite3.h>

#include <utility>

namespace loomi::history {

SqliteResult<SqliteDatabase> SqliteDatabase::open(const std::filesystem::path& file,
                                                  OpenMode mode) {
  // Without SQLite's mutex, a connection and its statements must not be used by two threads at
  // once. Read-only mode leaves out the create flag, so a missing file is an error there.
  const int flags = (mode == OpenMode::read_only ? SQLITE_OPEN_READONLY
                                                 : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                    SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  sqlite3* handle = nullptr;
  const int result = sqlite3_open_v2(file.c_str(), &handle, flags, nullptr);
  // Even a failed open hands back a connection (for its message) that must be closed.
  SqliteDatabase database(handle);
  // The message is copied before `database` closes the handle on return. A null handle means
  // SQLite could not allocate a connection, so only the generic text for the code is left.
  if (result != SQLITE_OK) {
    return std::unexpected(
        SqliteError{result, handle != nullptr ? sqlite3_errmsg(handle) : sqlite3_errstr(result)});
  }
  sqlite3_extended_result_codes(handle, 1);
  return database;
}

SqliteDatabase::SqliteDatabase(SqliteDatabase&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

SqliteDatabase& SqliteDatabase::operator=(SqliteDatabase&& other) noexcept {
  if (this != &other) {
    // Closing null does nothing. With statements still unfinalized, close_v2 puts off the real
    // close until the last one is finalized.
    sqlite3_close_v2(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

SqliteDatabase::~SqliteDatabase() { sqlite3_close_v2(handle_); }

SqliteError SqliteDatabase::last_error(int code) const {
  return SqliteError{code, sqlite3_errmsg(handle_)};
}

// Compiles only the first statement in `sql`; the length is passed, so the view needs no
// terminating NUL.
SqliteResult<SqliteStatement> SqliteDatabase::prepare(std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  const int result =
      sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
  if (result != SQLITE_OK) {
    sqlite3_finalize(statement);
    return std::unexpected(last_error(result));
  }
  return SqliteStatement(handle_, statement);
}

SqliteResult<void> SqliteDatabase::execute(std::string_view sql) {
  // sqlite3_exec needs a terminating NUL, which a string_view does not promise.
  const std::string text(sql);
  char* message = nullptr;
  const int result = sqlite3_exec(handle_, text.c_str(), nullptr, nullptr, &message);
  if (result == SQLITE_OK) return {};
  SqliteError error{result, message != nullptr ? message : sqlite3_errmsg(handle_)};
  sqlite3_free(message);
  return std::unexpected(std::move(error));
}

// A NULL in the first column reads as 0; only a missing row is an error.
SqliteResult<std::int64_t> SqliteDatabase::query_int64(std::string_view sql) {
  auto statement = prepare(sql);
  if (!statement) return std::unexpected(std::move(statement.error()));
  auto row = statement->step();
  if (!row) return std::unexpected(std::move(row.error()));
  if (!*row) return std::unexpected(SqliteError{SQLITE_ERROR, "the statement gave no row"});
  return statement->column_int64(0);
}

std::int64_t SqliteDatabase::last_insert_rowid() const {
  return sqlite3_last_insert_rowid(handle_);
}

std::int64_t SqliteDatabase::changes() const { return sqlite3_changes64(handle_); }

bool SqliteDatabase::in_transaction() const { return sqlite3_get_autocommit(handle_) == 0; }

void SqliteDatabase::set_busy_timeout(int milliseconds) {
  sqlite3_busy_timeout(handle_, milliseconds);
}

void SqliteDatabase::set_checkpoint_on_close(bool enabled) {
  // SQLite's option is the negative one, hence the swap: enabled passes 0.
  sqlite3_db_config(handle_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, enabled ? 0 : 1, nullptr);
}

SqliteResult<SqliteTransaction> SqliteTransaction::begin(SqliteDatabase& database) {
  // IMMEDIATE takes the write lock now rather than at the first write, so a transaction
  // never fails halfway for want of it.
  if (auto begun = database.execute("BEGIN IMMEDIATE"); !begun)
    return std::unexpected(std::move(begun.error()));
  return SqliteTransaction(database);
}

SqliteTransaction::SqliteTransaction(SqliteTransaction&& other) noexcept
    : database_(std::exchange(other.database_, nullptr)) {}

SqliteTransaction::~SqliteTransaction() {
  // SQLite may have rolled back already (a full disk does that); then there is nothing to end.
  if (database_ != nullptr && database_->in_transaction()) (void)database_->execute("ROLLBACK");
}

SqliteResult<void> SqliteTransaction::commit() {
  auto committed = database_->execute("COMMIT");
  // After a failed COMMIT the pointer stays, so the destructor still rolls back a transaction left
  // open. After success it is null, and commit() must not be called again.
  if (committed) database_ = nullptr;
  return committed;
}

}  // namespace loomi::history

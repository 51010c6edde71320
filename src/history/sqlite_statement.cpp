/*
 * Carries one prepared statement through binding, stepping and reading columns. Binds and steps
 * turn SQLite's result codes into SqliteResult values, with the message taken from the connection
 * kept beside the statement. Column reads report no error and mean something only after a step()
 * that returned true. Before a statement that has been stepped gets new values, reset() must run,
 * because SQLite refuses to bind while it is still under way.
 */
#include "history/sqlite_statement.hpp"

#include <sqlite3.h>

#include <utility>

namespace loomi::history {

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : database_(std::exchange(other.database_, nullptr)),
      statement_(std::exchange(other.statement_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
  if (this != &other) {
    // The old statement is finalized before its pointer is overwritten, or it would leak and keep
    // its connection from closing fully. Finalizing null does nothing.
    sqlite3_finalize(statement_);
    database_ = std::exchange(other.database_, nullptr);
    statement_ = std::exchange(other.statement_, nullptr);
  }
  return *this;
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

// Fits calls whose one success code is SQLITE_OK; step() has two others and does its own check.
// The message is copied at once, since the next call on the connection may replace it.
SqliteResult<void> SqliteStatement::checked(int result) const {
  if (result == SQLITE_OK) return {};
  return std::unexpected(SqliteError{result, sqlite3_errmsg(database_)});
}

// A view with a null data(), such as a default-constructed one, binds as SQL NULL, whereas an
// empty std::string binds as empty text.
SqliteResult<void> SqliteStatement::bind_text(int index, std::string_view value) {
  // SQLITE_TRANSIENT: SQLite takes its own copy, so the caller's buffer may go at once.
  return checked(sqlite3_bind_text64(statement_, index, value.data(), value.size(),
                                     SQLITE_TRANSIENT, SQLITE_UTF8));
}

SqliteResult<void> SqliteStatement::bind_int64(int index, std::int64_t value) {
  return checked(sqlite3_bind_int64(statement_, index, value));
}

SqliteResult<void> SqliteStatement::bind_double(int index, double value) {
  return checked(sqlite3_bind_double(statement_, index, value));
}

SqliteResult<void> SqliteStatement::bind_null(int index) {
  return checked(sqlite3_bind_null(statement_, index));
}

SqliteResult<void> SqliteStatement::bind_blob(int index, std::span<const std::byte> value) {
  return checked(
      sqlite3_bind_blob64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT));
}

SqliteResult<void> SqliteStatement::bind_optional_text(int index,
                                                       const std::optional<std::string>& value) {
  return value ? bind_text(index, *value) : bind_null(index);
}

SqliteResult<void> SqliteStatement::bind_optional_int64(int index,
                                                        std::optional<std::int64_t> value) {
  return value ? bind_int64(index, *value) : bind_null(index);
}

SqliteResult<void> SqliteStatement::bind_optional_double(int index, std::optional<double> value) {
  return value ? bind_double(index, *value) : bind_null(index);
}

// Every code but ROW and DONE is an error, SQLITE_BUSY included; nothing is retried here.
SqliteResult<bool> SqliteStatement::step() {
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  return std::unexpected(SqliteError{result, sqlite3_errmsg(database_)});
}

// A plain INSERT ends on the first step; a query with three rows takes four, the last giving
// false. The statement is not reset afterwards.
SqliteResult<void> SqliteStatement::run() {
  while (true) {
    auto row = step();
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) return {};
  }
}

void SqliteStatement::reset() {
  // A failed step was already reported by step(); reset repeats its code, which says nothing new.
  sqlite3_reset(statement_);
}

bool SqliteStatement::column_is_null(int index) const {
  return sqlite3_column_type(statement_, index) == SQLITE_NULL;
}

std::int64_t SqliteStatement::column_int64(int index) const {
  return sqlite3_column_int64(statement_, index);
}

double SqliteStatement::column_double(int index) const {
  return sqlite3_column_double(statement_, index);
}

std::string_view SqliteStatement::column_text(int index) const {
  // Fetched before its size because fetching may convert the value, and the count must describe
  // the converted form: the integer 1234 becomes four bytes.
  const auto* text = sqlite3_column_text(statement_, index);
  // Bytes after the text: the length counts a NUL inside as part of the text.
  const int size = sqlite3_column_bytes(statement_, index);
  if (text == nullptr) return {};
  return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)};
}

std::optional<std::string> SqliteStatement::column_optional_text(int index) const {
  // The type is asked first, since SQLite leaves it undefined once a read has converted the value.
  if (column_is_null(index)) return std::nullopt;
  return column_string(index);
}

std::optional<std::int64_t> SqliteStatement::column_optional_int64(int index) const {
  if (column_is_null(index)) return std::nullopt;
  return column_int64(index);
}

std::optional<double> SqliteStatement::column_optional_double(int index) const {
  if (column_is_null(index)) return std::nullopt;
  return column_double(index);
}

// The bytes belong to SQLite and last only until the next step, reset or converting read. A
// zero-length blob and NULL both give an empty span; column_is_null() tells them apart.
std::span<const std::byte> SqliteStatement::column_blob(int index) const {
  const auto* blob = static_cast<const std::byte*>(sqlite3_column_blob(statement_, index));
  const int size = sqlite3_column_bytes(statement_, index);
  if (blob == nullptr) return {};
  return {blob, static_cast<std::size_t>(size)};
}

}  // namespace loomi::history

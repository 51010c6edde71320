/*
 * Carries the open-or-retry logic behind the store's commands and turns faults into sentences for
 * the user. A command asks readable() or writable() for the database; while nothing is open these
 * run try_open(), which records the outcome in status, and the message for a store that stays
 * closed is built from that same status. write_failure() and read_failure() log an SQLite error
 * with its code and return a sentence without the code.
 */
#include "history/store_state.hpp"

#include <sqlite3.h>

#include <chrono>

#include "logging/logging.hpp"

namespace loomi::history {

namespace {

auto log() { return logging::logger("quorvex_loomi::history"); }

std::string unavailable_text(const StoreStatus& status) {
  if (status.notice == "in_use") {
    return "The history is in use by another running copy of the application. Close that copy "
           "to see and save your conversations here.";
  }
  return "The history could not be opened: " + status.detail.value_or("unknown reason") + ".";
}

}  // namespace

std::int64_t system_now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void HistoryStore::State::try_open(std::int64_t now_ms) {
  auto result = open_store_file(options, now_ms);
  if (!result) {
    // Each failure is logged once, not at every retry of an unchanged fault.
    if (status.state != "unavailable" || status.notice != result.error().notice ||
        status.detail != result.error().detail) {
      log()->warn("the history is not open ({}): {}", result.error().notice, result.error().detail);
    }
    // The test above compares with the previous failure, so status may change only after it. The
    // strings are moved out last because the log line still reads them.
    status.state = "unavailable";
    status.notice = std::move(result.error().notice);
    status.detail = std::move(result.error().detail);
    return;
  }
  opened = std::move(*result);
  status.detail.reset();
  if (opened->read_only) {
    status.state = "read_only";
    status.notice = "newer_version";
  } else {
    status.state = "ready";
    status.notice.reset();
  }
  // A file moved aside stays the news for as long as the store is open, so the page can say
  // where it went whenever it asks.
  if (opened->moved_to) {
    status.notice = "moved_aside";
    status.moved_to = opened->moved_to->string();
  } else if (status.moved_to) {
    // status.moved_to outlasts a single open: when this one moved nothing but an earlier one did,
    // the notice set just above gives way to the remembered news.
    status.notice = "moved_aside";
  }
  log()->info("the history is open ({})", status.state);
}

std::expected<SqliteDatabase*, std::string> HistoryStore::State::readable() {
  if (!opened && !placeless) try_open(system_now_ms());
  // try_open() reports through opened and status, not a return value, so opened is tested again.
  // The pointer handed out points into opened and holds only while that value stays in place.
  if (!opened) return std::unexpected(unavailable_text(status));
  return &opened->database;
}

std::expected<SqliteDatabase*, std::string> HistoryStore::State::writable() {
  auto database = readable();
  // opened is engaged whenever readable() gave a pointer, so it can be read here; a failure skips
  // this test and is returned unchanged.
  if (database && opened->read_only) {
    return std::unexpected(
        "The history was written by a newer version of the application. It is open read only, so "
        "this change "
        "was not saved.");
  }
  return database;
}

std::string write_failure(const SqliteError& error) {
  if (error.primary_code() == SQLITE_FULL) {
    log()->error("a write failed, the disk is full: {} (SQLite code {})", error.message,
                 error.code);
    return "The history could not be saved: the disk is full.";
  }
  log()->error("a write failed: {} (SQLite code {})", error.message, error.code);
  return "The history could not be saved: " + error.message + ".";
}

std::string read_failure(const SqliteError& error) {
  log()->error("a read failed: {} (SQLite code {})", error.message, error.code);
  return "The history could not be read: " + error.message + ".";
}

}  // namespace loomi::history

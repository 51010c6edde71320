#include "history/store_opening.hpp"

#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <system_error>

#include "history/schema.hpp"
#include "logging/logging.hpp"

namespace loomi::history {

namespace {

auto log() { return logging::logger("quorvex_loomi::history"); }

// Long enough to ride out a checkpoint or a reader of our own; short enough that a command
// never hangs the page on a store some other program holds.
constexpr int busy_timeout_ms = 500;

bool is_damage(const SqliteError& error) {
  return error.primary_code() == SQLITE_NOTADB || error.primary_code() == SQLITE_CORRUPT;
}

std::string describe(const SqliteError& error) {
  return fmt::format("{} (SQLite code {})", error.message, error.code);
}

// The folder and any missing parent, readable by the user alone: conversations are private.
std::expected<void, std::string> make_folder(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return {};
  if (auto made = make_folder(folder.parent_path()); !made) return made;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected("cannot create " + folder.string() + ": " +
                           std::generic_category().message(errno));
  }
  return {};
}

std::expected<void, std::string> move_aside(const std::filesystem::path& file,
                                            const std::filesystem::path& target) {
  std::error_code error;
  std::filesystem::rename(file, target, error);
  if (error) return std::unexpected("cannot move " + file.string() + " aside: " + error.message());
  // The journal files belong with it: the moved copy still reads as it was.
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::filesystem::path companion = file.string() + suffix;
    if (!std::filesystem::exists(companion, error)) continue;
    std::filesystem::rename(companion, target.string() + suffix, error);
    if (error) log()->warn("could not move {} aside: {}", companion.string(), error.message());
  }
  return {};
}

// A name no earlier move took (two in one second get a counter).
std::filesystem::path free_name(const std::filesystem::path& wanted) {
  std::error_code error;
  std::filesystem::path name = wanted;
  for (int counter = 2; std::filesystem::exists(name, error); ++counter) {
    name = fmt::format("{}-{}", wanted.string(), counter);
  }
  return name;
}

SqliteResult<void> configure(SqliteDatabase& database, const StoreOptions& options) {
  // WAL with synchronous=NORMAL: a killed process loses no committed write, and a write costs
  // no sync of the main file.
  for (const char* pragma :
       {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = NORMAL", "PRAGMA foreign_keys = ON"}) {
    if (auto done = database.execute(pragma); !done) return done;
  }
  if (options.max_page_count) {
    // A pragma takes no bound parameter; the number is the caller's integer, never text.
    if (auto done =
            database.execute(fmt::format("PRAGMA max_page_count = {}", *options.max_page_count));
        !done) {
      return done;
    }
  }
  return {};
}

struct Attempt {
  std::optional<OpenedStore> opened;
  std::optional<SqliteError> damage;
};

// One try at the file as it is. A damaged file is reported rather than handled, so the caller
// can close it before moving it.
std::expected<Attempt, OpenFailure> try_open(const StoreOptions& options) {
  auto database = SqliteDatabase::open(options.file, OpenMode::read_write_create);
  if (!database) return std::unexpected(OpenFailure{"failed", describe(database.error())});
  database->set_busy_timeout(busy_timeout_ms);
  // Until the file proves sound (or newer than us), closing must not write into it.
  database->set_checkpoint_on_close(false);

  // The version first, before anything writes: a newer file must stay as it is.
  auto version = schema_version(*database);
  if (!version && is_damage(version.error())) return Attempt{std::nullopt, version.error()};
  if (!version) return std::unexpected(OpenFailure{"failed", describe(version.error())});

  if (*version > latest_schema_version) {
    auto reader = SqliteDatabase::open(options.file, OpenMode::read_only);
    if (!reader) return std::unexpected(OpenFailure{"failed", describe(reader.error())});
    reader->set_busy_timeout(busy_timeout_ms);
    log()->warn("the file is of schema version {}, newer than this build's {}; opened read only",
                *version, latest_schema_version);
    return Attempt{OpenedStore{std::nullopt, std::move(*reader), true, std::nullopt}, std::nullopt};
  }

  auto ready = configure(*database, options);
  if (ready) ready = migrate(*database);
  // Reading the schema is where a damaged table list shows.
  if (ready) {
    auto tables = database->query_int64("SELECT count(*) FROM sqlite_schema");
    if (!tables) ready = std::unexpected(std::move(tables.error()));
  }
  if (!ready && is_damage(ready.error())) return Attempt{std::nullopt, ready.error()};
  if (!ready) return std::unexpected(OpenFailure{"failed", describe(ready.error())});
  database->set_checkpoint_on_close(true);
  return Attempt{OpenedStore{std::nullopt, std::move(*database), false, std::nullopt},
                 std::nullopt};
}

}  // namespace

std::filesystem::path moved_aside_name(const std::filesystem::path& file, std::int64_t now_ms) {
  const std::time_t seconds = static_cast<std::time_t>(now_ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  return file.string() + ".corrupt-" + stamp;
}

std::expected<OpenedStore, OpenFailure> open_store_file(const StoreOptions& options,
                                                        std::int64_t now_ms) {
  if (auto made = make_folder(options.file.parent_path()); !made) {
    return std::unexpected(OpenFailure{"failed", made.error()});
  }
  std::optional<StoreLock> lock;
  if (options.take_lock) {
    auto taken = StoreLock::take(options.file.string() + ".lock");
    if (!taken) {
      const bool elsewhere = taken.error().refusal == LockRefusal::held_elsewhere;
      return std::unexpected(OpenFailure{elsewhere ? "in_use" : "failed", taken.error().detail});
    }
    lock = std::move(*taken);
  }

  auto attempt = try_open(options);
  if (!attempt) return std::unexpected(std::move(attempt.error()));
  std::optional<std::filesystem::path> moved_to;
  if (attempt->damage) {
    // The attempt's connection is closed by now; the file can be moved.
    const auto target = free_name(moved_aside_name(options.file, now_ms));
    log()->error("the file is damaged ({}); moving it to {}", describe(*attempt->damage),
                 target.string());
    if (auto moved = move_aside(options.file, target); !moved) {
      return std::unexpected(OpenFailure{"failed", moved.error()});
    }
    moved_to = target;
    attempt = try_open(options);
    if (!attempt) return std::unexpected(std::move(attempt.error()));
    if (attempt->damage) return std::unexpected(OpenFailure{"failed", describe(*attempt->damage)});
  }
  OpenedStore opened = std::move(*attempt->opened);
  opened.lock = std::move(lock);
  opened.moved_to = std::move(moved_to);
  return opened;
}

}  // namespace loomi::history

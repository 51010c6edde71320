/*
 * Builds the store file for a plan once per shape and makes working copies of it. A file already
 * in the cache is returned at once; otherwise a store is filled in a side folder, which is then
 * renamed into place. Copying syncs each file before the path is handed back, and TemporaryFolder
 * can own the folder that holds the copy. Failures travel back as text in std::expected, so a path
 * is returned only when the steps before it succeeded.
 */
#include "history_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <system_error>

namespace loomi::bench {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view file_name = "history.sqlite3";

std::expected<void, std::string> fill_store(const HistoryPlan& plan, const fs::path& file) {
  // HistoryPlan::make refuses fewer than five conversations, so front() exists; it is the oldest,
  // and the store opens at that time.
  auto store = history::HistoryStore::open({.file = file}, plan.conversations().front().updated_at);
  const auto status = store.status();
  if (status.state != "ready") return std::unexpected("the store did not open: " + status.detail.value_or(status.state));
  const auto started = std::chrono::steady_clock::now();
  const auto count = plan.conversations().size();
  // Oldest first, each conversation saved whole at the time it was last changed.
  for (std::size_t index = 0; index < count; ++index) {
    const auto conversation = plan.generate(index);
    auto saved = store.save_messages(conversation.id, 0, conversation.messages, conversation.updated_at);
    if (!saved) return std::unexpected(saved.error());
    // Every 500th conversation and the last one: 20 updates for 10,000. The carriage return
    // rewrites the same line.
    if ((index + 1) % 500 == 0 || index + 1 == count) {
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
      std::fprintf(stderr, "\rgenerating the history: %zu of %zu conversations, %.0f s", index + 1, count,
                   elapsed.count());
    }
  }
  std::fprintf(stderr, "\n");
  return {};
}

// Waits until the copy is on disk. Otherwise the system writes its gigabytes back while the
// benchmarks run, and the store's first sync (a checkpoint) waits for all of them.
std::expected<void, std::string> sync_to_disk(const fs::path& file) {
  // Reading rights are enough here: fsync flushes the file's data, whichever descriptor wrote it.
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::unexpected("cannot open " + file.string());
  const bool synced = ::fsync(descriptor) == 0;
  ::close(descriptor);
  if (!synced) return std::unexpected("cannot sync " + file.string());
  return {};
}

}  // namespace

std::expected<fs::path, std::string> cached_history_file(const HistoryPlan& plan, const fs::path& cache_folder) {
  const auto done = cache_folder / ("history-" + plan.shape().key());
  // The folder name carries only the shape's numbers, so after a change to the generated texts the
  // old folder must be deleted before they show up.
  if (fs::exists(done / file_name)) return done / file_name;
  // Built beside and renamed when whole, so an interrupted build is never taken for a finished one.
  const auto building = cache_folder / ("history-" + plan.shape().key() + ".building");
  std::error_code error;
  // Clears what an interrupted build left behind, so that filling starts from an empty store.
  fs::remove_all(building, error);
  fs::create_directories(building, error);
  if (error) return std::unexpected(fmt::format("cannot make {}: {}", building.string(), error.message()));
  // The store closes at the end of fill_store, leaving no write-ahead log behind.
  if (auto filled = fill_store(plan, building / file_name); !filled) return std::unexpected(filled.error());
  // Both folders share a parent, so this is a rename within one file system and not a copy.
  fs::rename(building, done, error);
  if (error) return std::unexpected(fmt::format("cannot rename {}: {}", building.string(), error.message()));
  return done / file_name;
}

std::expected<TemporaryFolder, std::string> TemporaryFolder::make(std::string_view prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp replaces the six X's in place, so they must stay last and the string must be writable;
  // afterwards the pattern is the folder's real name.
  if (mkdtemp(pattern.data()) == nullptr) return std::unexpected("cannot make a temporary folder from " + pattern);
  return TemporaryFolder(fs::path(pattern));
}

TemporaryFolder::TemporaryFolder(TemporaryFolder&& other) noexcept : path_(std::move(other.path_)) {
  // A moved-from path has no specified value. Clearing it keeps the old object's destructor from
  // deleting the folder that the new one now owns.
  other.path_.clear();
}

TemporaryFolder::~TemporaryFolder() {
  if (path_.empty()) return;
  // The overload with an error code does not throw on a failed removal, which a destructor must
  // not do.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::expected<fs::path, std::string> copy_history_file(const fs::path& file, const fs::path& folder) {
  std::error_code error;
  const auto copy = folder / file.filename();
  // SQLite finds the log by the database's name plus "-wal", so both copies keep their names.
  // Committed pages may still be only in the log, and without it the copy would lack them.
  for (const std::string_view suffix : {"", "-wal"}) {
    const fs::path from = file.string() + std::string(suffix);
    if (!suffix.empty() && !fs::exists(from)) continue;
    const fs::path to = copy.string() + std::string(suffix);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error) return std::unexpected(fmt::format("cannot copy {}: {}", from.string(), error.message()));
    if (auto synced = sync_to_disk(to); !synced) return std::unexpected(synced.error());
  }
  return copy;
}

}  // namespace loomi::bench

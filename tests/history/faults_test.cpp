// The faults of the file and what the store does about each: a full disk fails the write and
// keeps what was saved; a damaged file is moved aside, never deleted, and a fresh store starts;
// a second store on a file held by another is refused until the holder is gone; a store that
// could not be opened tries again at its next call.

#include <gmock/gmock.h>

#include <random>

#include "history_fixture.hpp"

namespace loomi::history::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

class Faults : public StoreTest {
 protected:
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  static std::string random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
    return bytes;
  }

  static void write_file(const std::filesystem::path& path, const std::string& bytes,
                         std::size_t at = 0) {
    // Opening with in and out keeps the existing bytes, where out alone would truncate the file;
    // damage at offset 100 must leave the first 100 bytes alone. That mode fails on a missing
    // file, so the fallback creates it.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!out) out.open(path, std::ios::binary | std::ios::out);
    out.seekp(static_cast<std::streamoff>(at));
    out << bytes;
  }

  // Gives -1 when the conversation cannot be opened, a count no test expects. EXPECT is used
  // because ASSERT needs a function that returns void.
  static std::int64_t message_count(HistoryStore& store, const std::string& id) {
    auto opened = store.open_conversation(id);
    EXPECT_TRUE(opened) << opened.error();
    return opened ? static_cast<std::int64_t>(opened->at("messages").size()) : -1;
  }
};

TEST_F(Faults, AFullDiskFailsTheWriteKeepsWhatWasSavedAndTheNextWriteWorksOnceThereIsRoom) {
  {
    // The inner scope closes the store, so the raw connection reads a finished file and the next
    // store is not refused as a second one.
    auto store = open_store();
    save(store, "thread-1-a", 0, {user("saved before the disk filled"), assistant("also saved")});
  }
  const std::int64_t pages = RawDatabase(file()).number("PRAGMA page_count");
  const std::vector big{assistant(std::string(200'000, 'z'))};
  {
    // The cap leaves room for two new pages. The big message needs more than three even at
    // SQLite's largest page size: 200,000 / 65,536 is about 3.05.
    auto store = open_store(StoreOptions{.max_page_count = pages + 2});
    auto saved = store.save_messages("thread-1-a", 2, big, next_time());
    ASSERT_FALSE(saved);
    EXPECT_THAT(saved.error(), StartsWith("The history could not be saved: the disk is full."));
    EXPECT_EQ(message_count(store, "thread-1-a"), 2);
    // The failed write left no half of itself behind: neither rows nor index entries.
    auto listed = store.list(std::nullopt, 0, 50);
    ASSERT_TRUE(listed) << listed.error();
    EXPECT_EQ(listed->at("conversations").at(0).at("message_count"), 2);
    // Six z's occur inside the big message, so a hit here would mean its index entries outlived
    // the failed write.
    auto search = store.search("zzzzzz", 10);
    ASSERT_TRUE(search) << search.error();
    EXPECT_TRUE(search->at("hits").empty());
  }
  auto store = open_store(StoreOptions{.max_page_count = pages + 1000});
  // The same save at position 2 is tried again: two messages are there, so the new one makes
  // three.
  auto saved = store.save_messages("thread-1-a", 2, big, next_time());
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(message_count(store, "thread-1-a"), 3);
  EXPECT_EQ(RawDatabase(file()).column("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

struct Damage {
  std::string label;
  std::size_t offset;  // where the random bytes go in a file that was a good store
  std::size_t size;
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.label; }

class DamagedFile : public Faults, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFile, IsMovedAsideWithItsJournalAndAFreshStoreWorks) {
  {
    auto store = open_store();
    save(store, "thread-1-lost", 0, {user("before the damage")});
  }
  write_file(file(), random_bytes(GetParam().size, 7), GetParam().offset);
  write_file(file().string() + "-wal", "not a journal either");
  // Taken before the store opens, as opening moves the file away from this path.
  const std::string damaged = file_bytes(file());

  auto store = open_store();
  const auto status = store.status();
  EXPECT_EQ(status.state, "ready");
  EXPECT_EQ(status.notice, "moved_aside");
  ASSERT_TRUE(status.moved_to);
  const std::filesystem::path moved(*status.moved_to);
  EXPECT_EQ(moved.parent_path(), file().parent_path());
  EXPECT_THAT(moved.filename().string(), StartsWith("history.sqlite3.corrupt-"));
  // The time stamp is checked by length alone: 24 characters of prefix and 16 of stamp make 40.
  EXPECT_EQ(moved.filename().string().size(),
            std::string("history.sqlite3.corrupt-20231114T221320Z").size());
  EXPECT_EQ(file_bytes(moved), damaged);
  EXPECT_EQ(file_bytes(moved.string() + "-wal"), "not a journal either");

  save(store, "thread-2-fresh", 0, {user("after the damage")});
  EXPECT_EQ(message_count(store, "thread-2-fresh"), 1);
  EXPECT_FALSE(store.open_conversation("thread-1-lost"));
  // The notice stays for the page to show whenever it asks.
  EXPECT_EQ(store.status().moved_to, status.moved_to);
}

// The first kind overwrites from byte 0, so SQLite's header is lost. The second starts right after
// the 100-byte header, so the file still begins like a database, but the schema that follows is
// garbage up to byte 3,099.
INSTANTIATE_TEST_SUITE_P(Kinds, DamagedFile,
                         ::testing::Values(Damage{"not_a_database", 0, 64 * 1024},
                                           Damage{"schema_unreadable", 100, 3000}),
                         [](const ::testing::TestParamInfo<Damage>& param_info) {
                           return param_info.param.label;
                         });

TEST_F(Faults, ASecondStoreIsRefusedWhileTheFirstHoldsTheFileAndWorksOnceItIsGone) {
  // Held in an optional so that the test can destroy the store midway and so release the file.
  std::optional<HistoryStore> first = open_store();
  save(*first, "thread-1-a", 0, {user("written by the first")});

  auto second = open_store();
  const auto status = second.status();
  EXPECT_EQ(status.state, "unavailable");
  EXPECT_EQ(status.notice, "in_use");
  auto refused =
      second.save_messages("thread-1-a", 1, std::vector{assistant("from the second")}, next_time());
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error(), HasSubstr("another running copy"));

  first.reset();
  // The same second store is used, not a new one: its next call opens the file now that the holder
  // is gone.
  auto saved =
      second.save_messages("thread-1-a", 1, std::vector{assistant("from the second")}, next_time());
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(second.status().state, "ready");
  EXPECT_EQ(message_count(second, "thread-1-a"), 2);
}

TEST_F(Faults, AStoreThatCouldNotOpenTriesAgainAtItsNextCall) {
  // A plain file where the folder should be.
  const auto blocked = folder_.path() / "blocked";
  // No folder can be made at this path while a plain file has its name, so opening the database
  // below it fails.
  write_file(blocked, "in the way");
  auto store = HistoryStore::open(StoreOptions{.file = blocked / "history.sqlite3"}, next_time());
  const auto status = store.status();
  EXPECT_EQ(status.state, "unavailable");
  EXPECT_EQ(status.notice, "failed");
  ASSERT_TRUE(status.detail);
  auto listed = store.list(std::nullopt, 0, 50);
  ASSERT_FALSE(listed);
  EXPECT_THAT(listed.error(), StartsWith("The history could not be opened: "));

  std::filesystem::remove(blocked);
  auto retried = store.list(std::nullopt, 0, 50);
  ASSERT_TRUE(retried) << retried.error();
  EXPECT_EQ(store.status().state, "ready");
  // The retry made the folder itself, and under the 0777 mask it must be 0700: open to its owner
  // and nobody else.
  EXPECT_EQ(std::filesystem::status(blocked).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace loomi::history::testing

// The schema's versions: a new file is brought to the latest, a file of the version before is
// migrated with its data (and its old messages become searchable), and a file of a newer
// version is opened read only and left exactly as it was.

#include <gmock/gmock.h>

#include "history/schema.hpp"
#include "history_fixture.hpp"

namespace loomi::history::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

class Migrations : public StoreTest {};

TEST_F(Migrations, ANewFileIsBroughtToTheLatestVersionInWalMode) {
  auto store = open_store();
  EXPECT_EQ(store.status().state, "ready");
  RawDatabase raw(file());
  EXPECT_EQ(raw.number("PRAGMA user_version"), latest_schema_version);
  // WAL mode is stored in the file, so a separate connection reports it too.
  EXPECT_EQ(raw.column("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
  // The names are listed because FTS5 keeps further tables of its own beside each index, and those
  // would match type = 'table' too.
  EXPECT_THAT(
      raw.column(
          "SELECT name FROM sqlite_schema WHERE type = 'table' AND name IN "
          "('conversations', 'messages', 'message_texts', 'conversation_titles') ORDER BY name"),
      ElementsAre("conversation_titles", "conversations", "message_texts", "messages"));
}

TEST_F(Migrations, AVersionOneFileWithDataIsMigratedAndItsMessagesAreFound) {
  // SQLite creates a missing file but not a missing folder, and the fixture only makes the one
  // above data.
  std::filesystem::create_directories(file().parent_path());
  {
    auto database = SqliteDatabase::open(file(), OpenMode::read_write_create);
    ASSERT_TRUE(database);
    // Stops at version 1, so the rows below are in place before the later steps run. Finding them
    // afterwards shows that migrating also indexes existing rows, not just new ones.
    ASSERT_TRUE(migrate(*database, 1));
    ASSERT_TRUE(database->execute(
        "INSERT INTO conversations (id, title, title_set_by_user, created_at, updated_at, "
        "message_count) VALUES ('thread-1-old', 'Old borrow checker talk', 1, 10, 20, 2);"
        "INSERT INTO messages (conversation_id, position, role, content, created_at) VALUES "
        "('thread-1-old', 0, 'user', 'Why does the borrow checker complain?', 10),"
        "('thread-1-old', 1, 'assistant', 'Because the reference outlives its owner.', 10);"));
  }
  // The temporary connection closes at the end of this statement, before the store opens the file.
  EXPECT_EQ(RawDatabase(file()).number("PRAGMA user_version"), 1);

  auto store = open_store();
  ASSERT_EQ(store.status().state, "ready");
  EXPECT_EQ(RawDatabase(file()).number("PRAGMA user_version"), latest_schema_version);
  auto hits = store.search("outlives", 10);
  ASSERT_TRUE(hits) << hits.error();
  EXPECT_THAT(hit_places(*hits), ElementsAre(Pair("thread-1-old", 1)));
  auto titled = store.search("borrow checker", 10);
  ASSERT_TRUE(titled) << titled.error();
  // The words stand in the title (-1) and in the question at 0; the reply at 1 has neither, so it
  // must not appear.
  EXPECT_THAT(hit_places(*titled), ElementsAre(Pair("thread-1-old", -1), Pair("thread-1-old", 0)));
  auto opened = store.open_conversation("thread-1-old");
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->at("messages").size(), 2U);
}

TEST_F(Migrations, AVersionTwoFileKeepsItsMessagesAndTakesSettingsAfterwards) {
  std::filesystem::create_directories(file().parent_path());
  {
    auto database = SqliteDatabase::open(file(), OpenMode::read_write_create);
    ASSERT_TRUE(database);
    // Version 2 already has the input_tokens columns that the insert fills, and the count of 7
    // must survive the step to the latest version.
    ASSERT_TRUE(migrate(*database, 2));
    ASSERT_TRUE(database->execute(
        "INSERT INTO conversations (id, title, created_at, updated_at, message_count, "
        "input_tokens) VALUES ('thread-2-old', 'Lifetimes', 10, 20, 1, 7);"
        "INSERT INTO messages (conversation_id, position, role, content, created_at, "
        "input_tokens) VALUES ('thread-2-old', 0, 'assistant', 'A reply from before.', 10, 7);"));
  }

  auto store = open_store();
  ASSERT_EQ(store.status().state, "ready");
  EXPECT_EQ(RawDatabase(file()).number("PRAGMA user_version"), latest_schema_version);
  auto opened = store.open_conversation("thread-2-old");
  ASSERT_TRUE(opened) << opened.error();
  // A conversation saved without settings leaves the key out instead of holding null.
  EXPECT_FALSE(opened->contains("settings"));
  EXPECT_EQ(opened->at("messages").at(0).dump(),
            R"({"role":"assistant","content":"A reply from before.","inputTokens":7})");
  // Position 1 follows the migrated reply at 0, so this appends. The setting passed as nullopt is
  // missing from the JSON checked below.
  auto saved = store.save_messages("thread-2-old", 1, std::vector{user("and now?")}, next_time(),
                                   ChatSettings{"mlx", "qwen2.5-coder", std::nullopt});
  ASSERT_TRUE(saved) << saved.error();
  opened = store.open_conversation("thread-2-old");
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->at("settings").dump(), R"({"provider":"mlx","model":"qwen2.5-coder"})");
  // The new user message carries no token count, so the total stays at the 7 of the old reply.
  EXPECT_EQ(opened->at("totals").dump(), R"({"inputTokens":7})");
}

TEST_F(Migrations, ANewerVersionIsOpenedReadOnlyRefusesWritesAndStaysUnchanged) {
  {
    // Each block closes its connection before the next step. Closing the last one moves the WAL's
    // content into the main file, the only file that file_bytes reads.
    auto store = open_store();
    save(store, "thread-1-a", 0, {user("kept as it was")});
  }
  {
    RawDatabase raw(file());
    // Only the version number changes; the tables stay as the store made them, which is why
    // reading can still work below.
    raw.execute("PRAGMA user_version = 99");
  }
  const std::string before = file_bytes(file());

  {
    auto store = open_store();
    const auto status = store.status();
    EXPECT_EQ(status.state, "read_only");
    EXPECT_EQ(status.notice, "newer_version");
    auto saved =
        store.save_messages("thread-1-a", 1, std::vector{assistant("not written")}, next_time());
    // Must stop the test here if the save succeeded, since error() may only be read on a failed
    // result.
    ASSERT_FALSE(saved);
    EXPECT_THAT(saved.error(), HasSubstr("newer version"));
    EXPECT_FALSE(store.rename("thread-1-a", "New name"));
    EXPECT_FALSE(store.remove("thread-1-a"));
    // An empty array is a valid list with nothing to add, so the refusal comes from the read-only
    // state and not from the input.
    EXPECT_FALSE(store.import_threads(Json::array(), next_time()));
    // Reading still works where the schema is still the one this build knows.
    auto opened = store.open_conversation("thread-1-a");
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(opened->at("messages").at(0).at("content"), "kept as it was");
  }
  // Compared once the store is closed, so anything written while opening, reading or closing would
  // show.
  EXPECT_EQ(file_bytes(file()), before);
  EXPECT_EQ(RawDatabase(file()).number("PRAGMA user_version"), 99);
}

}  // namespace
}  // namespace loomi::history::testing

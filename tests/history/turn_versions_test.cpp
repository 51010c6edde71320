// The versions of a turn (an edited prompt, a regenerated reply): kept on the first message of
// the part that replaced them, read back as written, carried by export and import, and never
// searched. A replacement shorter than what it replaced leaves no row of the old one behind.

#include <gmock/gmock.h>

#include "history/schema.hpp"
#include "history_fixture.hpp"

namespace loomi::history::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

constexpr std::string_view id = "thread-1700000000000-v1";

// The first exchange as it was before the prompt was edited: the earlier version of the turn.
const Json first_version = Json::parse(R"json([
  {"role": "user", "content": "Sort a list in C"},
  {"role": "assistant", "content": "Use qsort with a comparator.", "queryId": "q-1", "streaming": false},
  {"role": "user", "content": "And stable?"},
  {"role": "assistant", "content": "Write a merge sort.", "queryId": "q-2", "streaming": false}
])json");

HistoryMessage edited_prompt() {
  HistoryMessage prompt = user("Sort a list in Rust");
  prompt.versions = Json{{"others", Json::array({first_version})}, {"index", 1}};
  return prompt;
}

class TurnVersions : public StoreTest {
 protected:
  // The first version written as the page writes it, then the edit of its first prompt, whose
  // reply is shorter than the four messages it replaces.
  void write_edited_conversation(HistoryStore& store) {
    std::vector<HistoryMessage> first;
    for (const auto& message : first_version) {
      first.push_back(message.at("role") == "user"
                          ? user(message.at("content").get<std::string>())
                          : assistant(message.at("content").get<std::string>()));
    }
    save(store, std::string(id), 0, first);
    save(store, std::string(id), 0, {edited_prompt(), assistant("Call sort() on the vector.")});
  }
};

TEST_F(TurnVersions, AnEditKeepsTheEarlierVersionAndLeavesNoRowOfItBehind) {
  auto store = open_store();
  write_edited_conversation(store);

  auto opened = store.open_conversation(id);
  ASSERT_TRUE(opened) << opened.error();
  const Json& messages = opened->at("messages");
  ASSERT_EQ(messages.size(), 2U);
  EXPECT_EQ(messages.at(0).at("content"), "Sort a list in Rust");
  EXPECT_EQ(messages.at(0).at("versions"), edited_prompt().versions);
  EXPECT_FALSE(messages.at(1).contains("versions"));
  EXPECT_EQ(RawDatabase(file()).number(
                "SELECT count(*) FROM messages WHERE conversation_id = 'thread-1700000000000-v1'"),
            2);
  // Settings written alone, with no message, remove nothing.
  auto settings_only =
      store.save_messages(id, 0, {}, next_time(), ChatSettings{"relay", std::nullopt, std::nullopt});
  ASSERT_TRUE(settings_only) << settings_only.error();
  EXPECT_EQ(settings_only->at("message_count"), 2);
  auto listed = store.list(std::nullopt, 0, 10);
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->at("conversations").at(0).at("message_count"), 2);

  // Paging reads the same records, at the positions of the version on screen.
  auto page = store.read_messages(id, std::nullopt, 1);
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(page->at("start"), 1);
  EXPECT_EQ(page->at("messageCount"), 2);
  auto first_page = store.read_messages(id, 1, 5);
  ASSERT_TRUE(first_page) << first_page.error();
  EXPECT_EQ(first_page->at("messages").at(0), messages.at(0));

  // Search finds the messages on screen, never those of an earlier version.
  auto hits = store.search("merge sort", 10);
  ASSERT_TRUE(hits) << hits.error();
  EXPECT_THAT(hit_places(*hits), IsEmpty());
  auto on_screen = store.search("vector", 10);
  ASSERT_TRUE(on_screen) << on_screen.error();
  EXPECT_THAT(hit_places(*on_screen), ElementsAre(Pair(std::string(id), 1)));
}

TEST_F(TurnVersions, AVersionThreeFileIsMigratedAndTakesVersions) {
  std::filesystem::create_directories(file().parent_path());
  {
    auto database = SqliteDatabase::open(file(), OpenMode::read_write_create);
    ASSERT_TRUE(database);
    ASSERT_TRUE(migrate(*database, 3));
    ASSERT_TRUE(database->execute(
        "INSERT INTO conversations (id, title, created_at, updated_at, message_count) VALUES "
        "('thread-1700000000000-v1', 'Sort a list in C', 10, 20, 2);"
        "INSERT INTO messages (conversation_id, position, role, content, created_at, model) VALUES "
        "('thread-1700000000000-v1', 0, 'user', 'Sort a list in C', 10, NULL),"
        "('thread-1700000000000-v1', 1, 'assistant', 'Use qsort.', 10, 'qwen');"));
  }

  auto store = open_store();
  ASSERT_EQ(store.status().state, "ready");
  EXPECT_EQ(RawDatabase(file()).number("PRAGMA user_version"), 4);
  auto opened = store.open_conversation(id);
  ASSERT_TRUE(opened) << opened.error();
  // Messages from before read exactly as they did.
  EXPECT_EQ(opened->at("messages").dump(),
            R"([{"role":"user","content":"Sort a list in C"},)"
            R"({"role":"assistant","content":"Use qsort.","model":"qwen"}])");

  save(store, std::string(id), 0, {edited_prompt()});
  opened = store.open_conversation(id);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->at("messages").size(), 1U);
  EXPECT_EQ(opened->at("messages").at(0).at("versions"), edited_prompt().versions);
  // One column of JSON text; the rows of the old version are gone.
  RawDatabase raw(file());
  EXPECT_THAT(raw.column("SELECT versions FROM messages ORDER BY position"),
              ElementsAre(to_json_text(*edited_prompt().versions)));
}

TEST_F(TurnVersions, ExportAndImportCarryTheVersions) {
  auto store = open_store();
  write_edited_conversation(store);
  auto exported = store.export_all();
  ASSERT_TRUE(exported) << exported.error();
  ASSERT_EQ(exported->at(0).at("messages").at(0).at("versions"), edited_prompt().versions);

  TempFolder elsewhere;
  auto fresh =
      HistoryStore::open(StoreOptions{.file = elsewhere.path() / "history.sqlite3"}, next_time());
  auto imported = fresh.import_threads(*exported, next_time());
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(imported->dump(), R"({"imported":1,"skipped":0,"rejected":0})");
  EXPECT_EQ(fresh.export_all()->dump(), exported->dump());
}

TEST_F(TurnVersions, VersionsOfAnotherShapeAreLeftOutOfAnImportAndTheMessageKept) {
  auto store = open_store();
  const Json threads = Json::parse(R"json([
    {"id": "thread-1700000000000-v1", "title": "Odd versions", "createdAt": 1, "updatedAt": 2,
     "messages": [{"role": "user", "content": "kept", "versions": {"others": "many", "index": 0}}]}
  ])json");
  auto imported = store.import_threads(threads, next_time());
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(imported->at("imported"), 1);
  auto opened = store.open_conversation(id);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->at("messages").dump(), R"([{"role":"user","content":"kept"}])");
}

}  // namespace
}  // namespace loomi::history::testing

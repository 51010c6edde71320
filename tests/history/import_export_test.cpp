// Export and import: the ChatThread list the page kept before the store, read and written alike,
// so an export imports into a fresh store as it was, and importing twice changes nothing.

#include <gmock/gmock.h>

#include "history_fixture.hpp"

namespace loomi::history::testing {
namespace {

using ::testing::ElementsAre;

// Two threads as the page kept them, newest first: keys in the page's order, a streamed reply
// with its query id, a user-set title on the second.
Json page_threads() {
  return Json::parse(R"json([
    {"id": "thread-1700000002000-b2", "title": "How do I read a file?",
     "messages": [
       {"role": "user", "content": "How do I read a file?"},
       {"role": "assistant", "content": "Use std::ifstream.", "queryId": "q-2", "streaming": false}
     ],
     "createdAt": 1700000002000, "updatedAt": 1700000002500},
    {"id": "thread-1700000001000-a1", "title": "My own name",
     "messages": [
       {"role": "system", "content": "You are terse."},
       {"role": "user", "content": "Hello"}
     ],
     "createdAt": 1700000001000, "updatedAt": 1700000001000}
  ])json");
}

class ImportExport : public StoreTest {};

TEST_F(ImportExport, AnExportImportsIntoAFreshStoreAsItWas) {
  auto store = open_store();
  auto imported = store.import_threads(page_threads(), next_time());
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(imported->dump(), R"({"imported":2,"skipped":0,"rejected":0})");
  auto exported = store.export_all();
  ASSERT_TRUE(exported) << exported.error();
  // Keys, their order, the threads' order and the times as given.
  EXPECT_EQ(exported->dump(), page_threads().dump());

  TempFolder elsewhere;
  auto fresh =
      HistoryStore::open(StoreOptions{.file = elsewhere.path() / "history.sqlite3"}, next_time());
  ASSERT_TRUE(fresh.import_threads(*exported, next_time()));
  EXPECT_EQ(fresh.export_all()->dump(), page_threads().dump());
}

TEST_F(ImportExport, ImportingTwiceAddsNothing) {
  auto store = open_store();
  ASSERT_TRUE(store.import_threads(page_threads(), next_time()));
  auto again = store.import_threads(page_threads(), next_time());
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->dump(), R"({"imported":0,"skipped":2,"rejected":0})");
  auto listed = store.list(std::nullopt, 0, 50);
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->at("total"), 2);
  RawDatabase raw(file());
  EXPECT_EQ(raw.number("SELECT count(*) FROM messages"), 4);
}

TEST_F(ImportExport, AReplySavedWhileStreamingComesBackFinished) {
  auto store = open_store();
  const Json threads =
      Json::parse(R"json([{"id": "thread-5-s", "title": "t", "createdAt": 5, "updatedAt": 6,
    "messages": [{"role": "assistant", "content": "half a rep", "queryId": "q-9", "streaming": true}]}])json");
  ASSERT_TRUE(store.import_threads(threads, next_time()));
  auto opened = store.open_conversation("thread-5-s");
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->at("messages").dump(),
            R"([{"role":"assistant","content":"half a rep","queryId":"q-9","streaming":false}])");
}

TEST_F(ImportExport, EntriesThatAreNotThreadsAreRejectedAndCounted) {
  auto store = open_store();
  const Json entries = Json::parse(R"json([
    "a string", 42, null, [],
    {"title": "no id", "messages": []},
    {"id": 7, "messages": []},
    {"id": "", "messages": []},
    {"id": "thread-1-no-list", "messages": "not a list"},
    {"id": "thread-2-ok", "messages": [{"role": "wizard", "content": "odd role"}, "not a message",
                                        {"role": "user", "content": 5}, {"role": "user", "content": "kept"}],
     "createdAt": "yesterday"}
  ])json");
  auto imported = store.import_threads(entries, next_time());
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(imported->dump(), R"({"imported":1,"skipped":0,"rejected":8})");
  auto opened = store.open_conversation("thread-2-ok");
  ASSERT_TRUE(opened) << opened.error();
  // An unknown role reads as system; what is not a message with text is left out; a title
  // missing is derived; a time that is not a number is the time of the import.
  EXPECT_EQ(opened->at("messages").dump(),
            R"([{"role":"system","content":"odd role"},{"role":"user","content":"kept"}])");
  EXPECT_EQ(opened->at("title"), "kept");
  EXPECT_EQ(opened->at("createdAt").get<std::int64_t>(), now_ms_);

  EXPECT_FALSE(store.import_threads(Json::object(), next_time()));
}

TEST_F(ImportExport, AnImportedTitleUnlikeTheDerivedOneIsKeptAsTheUsers) {
  auto store = open_store();
  ASSERT_TRUE(store.import_threads(page_threads(), next_time()));
  // A new first prompt: a derived title follows it, a user's title stays.
  save(store, "thread-1700000001000-a1", 1, {user("Changed first prompt")});
  save(store, "thread-1700000002000-b2", 0, {user("Rewritten first prompt")});
  auto listed = store.list(std::nullopt, 0, 50);
  ASSERT_TRUE(listed) << listed.error();
  std::vector<std::string> titles;
  for (const auto& summary : listed->at("conversations")) titles.push_back(summary.at("title"));
  EXPECT_THAT(titles, ElementsAre("Rewritten first prompt", "My own name"));
}

}  // namespace
}  // namespace loomi::history::testing

// The full-text index follows every change of the rows it covers: a message saved, saved over
// at its position, a title renamed, a conversation deleted with everything it held.

#include <gmock/gmock.h>

#include "history_fixture.hpp"

namespace loomi::history::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

class IndexInStep : public StoreTest {
 protected:
  // Searches through the store and reduces the hits to pairs of conversation id and position, with
  // -1 for a title. A failed search is recorded as a test failure and gives an empty list, so the
  // test still runs on. The call inside decltype is never evaluated; it only names the return
  // type.
  std::vector<std::pair<std::string, std::int64_t>> find(HistoryStore& store,
                                                         std::string_view query) {
    auto answer = store.search(query, 50);
    EXPECT_TRUE(answer) << answer.error();
    return answer ? hit_places(*answer) : decltype(hit_places(Json())){};
  }
};

TEST_F(IndexInStep, ASavedMessageIsFoundAtOnce) {
  auto store = open_store();
  save(store, "thread-1-a", 0,
       {user("How do I pin a tokio runtime?"), assistant("Use a current_thread runtime.")});
  // Positions count from the start given to save, here 0, so the reply is at 1.
  EXPECT_THAT(find(store, "current_thread"), ElementsAre(Pair("thread-1-a", 1)));
}

TEST_F(IndexInStep, SavingOverAPositionReplacesItsWords) {
  auto store = open_store();
  save(store, "thread-1-a", 0, {user("question"), assistant("a partial answer about mutexes")});
  // Starting at 1 writes over the partial answer and leaves the question at 0, so two rows remain.
  save(store, "thread-1-a", 1, {assistant("the finished answer about semaphores")});
  EXPECT_THAT(find(store, "mutexes"), IsEmpty());
  EXPECT_THAT(find(store, "semaphores"), ElementsAre(Pair("thread-1-a", 1)));
  RawDatabase raw(file());
  EXPECT_EQ(raw.number("SELECT count(*) FROM messages"), 2);
  // Asks the index itself, so leftover words show up even if the store's search would drop them.
  EXPECT_EQ(raw.number("SELECT count(*) FROM message_texts WHERE message_texts MATCH 'mutexes'"),
            0);
  // The index's own check: its rows are exactly those of the table it covers.
  raw.execute("INSERT INTO message_texts (message_texts, rank) VALUES ('integrity-check', 1)");
  // With rank 1, FTS5 also compares the index with its content table. A mismatch comes back as an
  // SQL error, which execute reports as a failure.
  raw.execute(
      "INSERT INTO conversation_titles (conversation_titles, rank) VALUES ('integrity-check', 1)");
}

TEST_F(IndexInStep, ARenamedTitleIsFoundByItsNewWordsOnly) {
  auto store = open_store();
  save(store, "thread-1-a", 0, {user("first prompt words")});
  ASSERT_TRUE(store.rename("thread-1-a", "Kubernetes notes"));
  EXPECT_THAT(find(store, "kubernetes"), ElementsAre(Pair("thread-1-a", -1)));
  // The prompt still holds its words; the title no longer does.
  EXPECT_THAT(find(store, "prompt"), ElementsAre(Pair("thread-1-a", 0)));
}

TEST_F(IndexInStep, ADeletedConversationLeavesNoRowsAndNoWordsBehind) {
  auto store = open_store();
  save(store, "thread-1-gone", 0, {user("zeppelin schematics"), assistant("zeppelin answer")});
  save(store, "thread-2-kept", 0, {user("zeppelin elsewhere")});
  // Both titles get the shared word, so the search below covers title rows as well as message
  // rows.
  ASSERT_TRUE(store.rename("thread-1-gone", "Zeppelin plans"));
  ASSERT_TRUE(store.rename("thread-2-kept", "Zeppelin hangar"));
  auto removed = store.remove("thread-1-gone");
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_TRUE(*removed);
  EXPECT_THAT(find(store, "zeppelin"),
              ElementsAre(Pair("thread-2-kept", -1), Pair("thread-2-kept", 0)));
  EXPECT_THAT(find(store, "schematics"), IsEmpty());
  RawDatabase raw(file());
  EXPECT_EQ(raw.number("SELECT count(*) FROM messages WHERE conversation_id = 'thread-1-gone'"), 0);
  raw.execute("INSERT INTO message_texts (message_texts, rank) VALUES ('integrity-check', 1)");

  // Removing an unknown id succeeds with the value false; it is not an error.
  auto again = store.remove("thread-1-gone");
  ASSERT_TRUE(again) << again.error();
  EXPECT_FALSE(*again);
}

}  // namespace
}  // namespace loomi::history::testing

// The history's commands through the application's own command table: where the file lives,
// how arguments are decoded and refused, and the shape of every answer.

#include <gmock/gmock.h>

#include "history_fixture.hpp"
#include "memory_secret_store.hpp"
#include "startup/core.hpp"
#include "test_support.hpp"

namespace loomi::history::testing {
namespace {

using ::testing::HasSubstr;

// The order of the members matters. data_home() reads folder_, so folder_ must be built before
// environment_, and core_ is built from the environment and the event sink, so it stands last.
// Destruction runs the other way: core_ is gone before the folder is deleted.
class HistoryCommands : public ::testing::Test {
 protected:
  // Hands back the outcome as it is, failure included, for the tests that expect a refusal; the
  // others go through ok().
  app::CommandOutcome call(std::string_view name, const Json& arguments = Json::object()) {
    return loomi::testing::call(core_.router(), name, arguments);
  }

  // Reports a failure but does not stop the test: the ASSERT macros need a function returning
  // void, so a null value is returned instead. A test that must not go on after a failure has to
  // assert on the answer itself.
  Json ok(std::string_view name, const Json& arguments = Json::object()) {
    auto outcome = call(name, arguments);
    EXPECT_TRUE(outcome) << name << ": " << outcome.error();
    return outcome ? *outcome : Json();
  }

  // The names come in the order the object holds them, so comparing them checks the order of the
  // keys as well as their presence.
  static Json keys(const Json& object) {
    Json names = Json::array();
    for (const auto& [key, value] : object.items()) names.push_back(key);
    return names;
  }

  std::filesystem::path data_home() const { return folder_.path() / "data"; }

  TempFolder folder_;
  // HOME points at a folder that is not there, so only XDG_DATA_HOME can lead to the file the
  // tests look for.
  platform::MapEnvironment environment_{
      {{"XDG_DATA_HOME", data_home().string()}, {"HOME", "/nonexistent"}}};
  loomi::testing::RecordingEventSink events_;
  startup::Core core_{environment_, events_, loomi::testing::memory_secret_store()};
};

// The first check has to come before any command, as even asking for the status opens the store
// and makes the folder.
TEST_F(HistoryCommands, TheStoreIsOpenedAtTheFirstCommandInTheUsersDataFolder) {
  const auto folder = data_home() / "com.quorvex.loomi";
  EXPECT_FALSE(std::filesystem::exists(folder)) << "start-up opened the store before any command";
  EXPECT_EQ(ok("history_status").dump(),
            R"({"state":"ready","notice":null,"moved_to":null,"detail":null})");
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "history.sqlite3"));
  // The mask leaves the nine read, write and execute bits. They must equal 0700, so a single bit
  // for the group or for others fails the test.
  EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

// One conversation goes through the commands in turn, and the order counts. The search comes
// before the rename because the new title, "Errors as values", holds both "value" and "or" and
// could add a hit of its own; the deletion comes last.
TEST_F(HistoryCommands, EveryAnswerHasTheShapeThePageReads) {
  const Json first_save = ok("history_save_messages", Json::parse(R"({
    "conversationId": "thread-1700000000000-abc123", "startPosition": 0,
    "messages": [{"role": "user", "content": "Explain std::expected in C++23, please, with an example or two"},
                 {"role": "assistant", "content": "It holds a value or an error.", "queryId": "q-1",
                  "status": "partial", "inputTokens": 12, "outputTokens": 40, "cost": 0.002}]})"));
  EXPECT_EQ(first_save.dump(), R"({"id":"thread-1700000000000-abc123","message_count":2})");

  const Json listed = ok("history_list");
  EXPECT_EQ(keys(listed).dump(), R"(["conversations","matching","total"])");
  const Json& summary = listed.at("conversations").at(0);
  EXPECT_EQ(
      keys(summary).dump(),
      R"(["id","title","created_at","updated_at","message_count","provider","model","totals"])");
  EXPECT_EQ(summary.at("totals").dump(), R"({"inputTokens":12,"outputTokens":40,"cost":0.002})");
  // The first 60 characters of the first prompt.
  EXPECT_EQ(summary.at("title"), "Explain std::expected in C++23, please, with an example or t");
  EXPECT_EQ(summary.at("message_count"), 2);
  // No settings were saved with this conversation. The list still has the key, with null as its
  // value, whereas the opened thread further down has no "settings" key at all.
  EXPECT_TRUE(summary.at("provider").is_null());

  const Json thread = ok("history_open", Json{{"id", "thread-1700000000000-abc123"}});
  EXPECT_EQ(keys(thread).dump(), R"(["id","title","messages","createdAt","updatedAt","totals"])");
  // A reply saved while streaming reads back finished, its query id and counts kept.
  EXPECT_EQ(thread.at("messages").at(1).dump(),
            R"({"role":"assistant","content":"It holds a value or an error.","queryId":"q-1",)"
            R"("streaming":false,"inputTokens":12,"outputTokens":40,"cost":0.002})");
  EXPECT_EQ(
      thread.at("messages").at(0).dump(),
      R"({"role":"user","content":"Explain std::expected in C++23, please, with an example or two"})");

  const Json hits = ok("history_search", Json{{"query", "value or"}});
  ASSERT_EQ(hits.at("hits").size(), 1U);
  EXPECT_EQ(keys(hits.at("hits").at(0)).dump(),
            R"(["conversation_id","title","position","snippet","marks","updated_at"])");
  // "value", then "or" on its own and inside "error".
  EXPECT_EQ(hits.at("hits").at(0).at("marks").dump(), "[[11,16],[17,19],[26,28]]");

  EXPECT_TRUE(ok("history_rename",
                 Json{{"id", "thread-1700000000000-abc123"}, {"title", "Errors as values"}})
                  .is_null());
  EXPECT_EQ(ok("history_export").at(0).at("title"), "Errors as values");
  EXPECT_EQ(ok("history_import", Json{{"threads", Json::array()}}).dump(),
            R"({"imported":0,"skipped":0,"rejected":0})");
  EXPECT_EQ(ok("history_delete", Json{{"id", "thread-1700000000000-abc123"}}), true);
  // Deleting what is already gone succeeds and answers false, while opening it is an error.
  EXPECT_EQ(ok("history_delete", Json{{"id", "thread-1700000000000-abc123"}}), false);
  EXPECT_FALSE(call("history_open", Json{{"id", "thread-1700000000000-abc123"}}));
}

TEST_F(HistoryCommands, AConversationKeepsItsBackEndModelAndSystemPromptAndEachReplyItsModel) {
  const std::string id = "thread-1700000000000-local";
  // The raw string needs a delimiter of its own: the reply ends in a closing bracket followed by a
  // quote, which would end a plain raw string there.
  ok("history_save_messages", Json::parse(R"json({
    "conversationId": "thread-1700000000000-local", "startPosition": 0,
    "settings": {"provider": "ollama", "model": "llama3.2", "systemPrompt": "Answer in Rust."},
    "messages": [{"role": "user", "content": "Reverse a string"},
                 {"role": "assistant", "content": "s.chars().rev()", "queryId": "q-1",
                  "status": "stopped", "model": "llama3.2", "inputTokens": 9, "outputTokens": 5,
                  "tokensPerSecond": 41.5}]})json"));
  Json thread = ok("history_open", Json{{"id", id}});
  EXPECT_EQ(thread.at("settings").dump(),
            R"({"provider":"ollama","model":"llama3.2","systemPrompt":"Answer in Rust."})");
  // A reply saved as "stopped" reads back with an "ending" beside "streaming": false, while the
  // "partial" reply of the test above reads back without one.
  EXPECT_EQ(thread.at("messages").at(1).dump(),
            R"json({"role":"assistant","content":"s.chars().rev()","queryId":"q-1","streaming":false,)json"
            R"("ending":"stopped","model":"llama3.2","inputTokens":9,"outputTokens":5,)"
            R"("tokensPerSecond":41.5})");
  EXPECT_EQ(ok("history_list").at("conversations").at(0).at("model"), "llama3.2");

  // New settings alone (no message) replace the old ones; the system prompt can be taken away.
  ok("history_save_messages",
     Json{{"conversationId", id},
          {"startPosition", 2},
          {"messages", Json::array()},
          {"settings", Json{{"provider", "claude"}, {"model", "claude-sonnet-4-20250514"}}}});
  thread = ok("history_open", Json{{"id", id}});
  EXPECT_EQ(thread.at("settings").dump(),
            R"({"provider":"claude","model":"claude-sonnet-4-20250514"})");
  // A conversation is still made by its first message, never by settings alone.
  ok("history_save_messages", Json{{"conversationId", "thread-none"},
                                   {"startPosition", 0},
                                   {"messages", Json::array()},
                                   {"settings", Json{{"provider", "relay"}}}});
  // The save above went through ok(), so settings without a message are accepted without an error,
  // yet leave nothing that can be opened.
  EXPECT_FALSE(call("history_open", Json{{"id", "thread-none"}}));
  // What is exported imports with its settings and counts.
  const Json exported = ok("history_export");
  // The conversation must be gone before the import. An id that is already stored is skipped, and
  // the comparison below would then only read back the old rows. That comparison takes in the
  // whole thread, its times included.
  ASSERT_TRUE(ok("history_delete", Json{{"id", id}}));
  ok("history_import", Json{{"threads", exported}});
  EXPECT_EQ(ok("history_open", Json{{"id", id}}).dump(), thread.dump());
}

TEST_F(HistoryCommands, ListsPageByPageWithATitleFilterIgnoringCase) {
  // Even numbers ask about Rust and odd ones about Python, so four of the seven titles, those of
  // 0, 2, 4 and 6, hold the word filtered for below.
  for (int index = 0; index < 7; ++index) {
    const std::string title = index % 2 == 0 ? "Rust question " : "Python question ";
    ok("history_save_messages",
       Json{{"conversationId", "thread-" + std::to_string(index)},
            {"startPosition", 0},
            {"messages",
             Json::array({Json{{"role", "user"}, {"content", title + std::to_string(index)}}})}});
  }
  // Neither "total" nor "matching" is cut down by the offset or the limit: both stay 7 although
  // two rows come back.
  const Json page = ok("history_list", Json{{"offset", 1}, {"limit", 2}});
  EXPECT_EQ(page.at("total"), 7);
  EXPECT_EQ(page.at("matching"), 7);
  ASSERT_EQ(page.at("conversations").size(), 2U);
  // Newest first: the last saved is thread-6, so the second page row is thread-5.
  EXPECT_EQ(page.at("conversations").at(0).at("id"), "thread-5");

  // The blanks around the filter are ignored. It matches threads 6, 4, 2 and 0, and the offset
  // counts within those, so thread-6 is the one passed over. A limit far above the number of rows
  // is accepted, not refused.
  const Json filtered =
      ok("history_list", Json{{"titleFilter", "  rUST "}, {"offset", 1}, {"limit", 500000}});
  EXPECT_EQ(filtered.at("total"), 7);
  EXPECT_EQ(filtered.at("matching"), 4);
  std::vector<std::string> ids;
  for (const auto& summary : filtered.at("conversations")) ids.push_back(summary.at("id"));
  EXPECT_EQ(ids, (std::vector<std::string>{"thread-4", "thread-2", "thread-0"}));
}

// What a page of messages is asked with, and the positions it answers.
struct PageCase {
  // Also becomes part of the test's name, where GoogleTest takes only letters, digits and
  // underscores, and must be unique within the table.
  std::string label;
  Json arguments;  // besides the id
  // The absolute position of the page's first message. An empty page has one too: a limit of 0
  // before position 5 answers 5.
  std::int64_t start;
  std::vector<int> positions;
};

void PrintTo(const PageCase& page, std::ostream* out) { *out << page.label; }

// HistoryCommands already derives from Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base. The plain TEST_F on this fixture has no
// parameter and must not call GetParam().
class MessagePages : public HistoryCommands, public ::testing::WithParamInterface<PageCase> {
 protected:
  static constexpr int count = 9;
  static constexpr std::string_view id = "thread-1700000000000-pages";

  // Runs for the plain test as well as for the table, so it must not read the parameter. Each text
  // carries its own position, which is what positions_of() relies on.
  void SetUp() override {
    Json messages = Json::array();
    for (int position = 0; position < count; ++position) {
      messages.push_back(Json{{"role", position % 2 == 0 ? "user" : "assistant"},
                              {"content", "message " + std::to_string(position)}});
    }
    ok("history_save_messages",
       Json{{"conversationId", id}, {"startPosition", 0}, {"messages", std::move(messages)}});
  }

  // The position each message of an answer was saved at, read back from its text.
  static std::vector<int> positions_of(const Json& messages) {
    std::vector<int> positions;
    // "message " is eight characters long, so cutting them from "message 7" leaves "7". A text of
    // another form would make stoi throw or give a wrong number.
    for (const auto& message : messages)
      positions.push_back(std::stoi(message.at("content").get<std::string>().substr(8)));
    return positions;
  }
};

TEST_P(MessagePages, AnswerTheMessagesJustBeforeThePositionInOrder) {
  Json arguments = GetParam().arguments;
  arguments["id"] = id;
  const Json page = ok("history_messages", arguments);
  EXPECT_EQ(keys(page).dump(), R"(["start","messages","messageCount"])");
  // The count is that of the whole conversation, however few messages the page holds.
  EXPECT_EQ(page.at("messageCount"), count);
  EXPECT_EQ(page.at("start"), GetParam().start);
  EXPECT_EQ(positions_of(page.at("messages")), GetParam().positions);
}

// A page ends just before the position asked for, or at the count of 9 if that is lower, and
// starts the limit's number of messages earlier, but not below 0. Before 6 with a limit of 3 gives
// 3 to 5; before 2 the start stops at 0; before 40 the end is 9, so a limit of 2 starts at 7.
INSTANTIATE_TEST_SUITE_P(
    Requests, MessagePages,
    ::testing::Values(
        PageCase{"the_end_by_default", Json::object(), 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        PageCase{"the_last_three", Json{{"limit", 3}}, 6, {6, 7, 8}},
        PageCase{"three_before_six", Json{{"beforePosition", 6}, {"limit", 3}}, 3, {3, 4, 5}},
        PageCase{"cut_at_the_start", Json{{"beforePosition", 2}, {"limit", 3}}, 0, {0, 1}},
        PageCase{"nothing_before_the_first", Json{{"beforePosition", 0}, {"limit", 3}}, 0, {}},
        PageCase{"beyond_the_end_reads_as_the_end", Json{{"beforePosition", 40}, {"limit", 2}}, 7,
                 {7, 8}},
        PageCase{"a_limit_of_zero", Json{{"beforePosition", 5}, {"limit", 0}}, 5, {}}),
    [](const ::testing::TestParamInfo<PageCase>& param_info) { return param_info.param.label; });

TEST_F(MessagePages, OpeningWithATailGivesTheLastMessagesWhereTheyStartAndTheCount) {
  const Json whole = ok("history_open", Json{{"id", id}});
  const Json tail = ok("history_open", Json{{"id", id}, {"tail", 4}});
  EXPECT_EQ(keys(tail).dump(),
            R"(["id","title","messages","createdAt","updatedAt","start","messageCount"])");
  // Nine messages less a tail of four. The start is an absolute position, so it can be passed on
  // as "beforePosition" to ask for the messages that come before the tail.
  EXPECT_EQ(tail.at("start"), 5);
  EXPECT_EQ(tail.at("messageCount"), count);
  EXPECT_EQ(positions_of(tail.at("messages")), (std::vector<int>{5, 6, 7, 8}));
  // The same records as the whole conversation's, and the same header.
  for (int offset = 0; offset < 4; ++offset)
    EXPECT_EQ(tail.at("messages").at(offset), whole.at("messages").at(5 + offset));
  EXPECT_EQ(tail.at("title"), whole.at("title"));
  // Without a tail the answer is what it always was.
  EXPECT_FALSE(whole.contains("start"));
  EXPECT_EQ(whole.at("messages").size(), static_cast<std::size_t>(count));

  // A save at an absolute position after a partial read is found where it was written.
  ok("history_save_messages",
     Json{{"conversationId", id},
          {"startPosition", count},
          {"messages", Json::array({Json{{"role", "user"}, {"content", "message 9"}}})}});
  // Ten messages now, so a tail of two starts at 8 and spans both saves: "message 8" from the
  // set-up and "message 9" from the one just made.
  const Json after = ok("history_open", Json{{"id", id}, {"tail", 2}});
  EXPECT_EQ(after.at("messageCount"), count + 1);
  EXPECT_EQ(positions_of(after.at("messages")), (std::vector<int>{8, 9}));
}

struct Refusal {
  std::string label;
  std::string command;
  Json arguments;
  // A part of the error's text, not all of it: the field's name where an argument cannot be
  // decoded, otherwise the words that tell this refusal from the others.
  std::string says;
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.label; }

class RefusedCalls : public HistoryCommands, public ::testing::WithParamInterface<Refusal> {};

// The seed leaves thread-1-a with one message, and the positions in the table are chosen against
// that count. After the refused call the message, the title and the number of conversations must
// be as before; the last also shows that a refused save made no new conversation.
TEST_P(RefusedCalls, FailWithAMessageAndChangeNothing) {
  ok("history_save_messages", Json::parse(R"({"conversationId": "thread-1-a", "startPosition": 0,
    "messages": [{"role": "user", "content": "first"}]})"));
  auto outcome = call(GetParam().command, GetParam().arguments);
  // The text after the macro is evaluated only when the check fails, which is when the outcome
  // does hold a value to print.
  ASSERT_FALSE(outcome) << outcome->dump();
  EXPECT_THAT(outcome.error(), HasSubstr(GetParam().says));
  const Json thread = ok("history_open", Json{{"id", "thread-1-a"}});
  EXPECT_EQ(thread.at("messages").dump(), R"([{"role":"user","content":"first"}])");
  EXPECT_EQ(thread.at("title"), "first");
  EXPECT_EQ(ok("history_list").at("total"), 1);
}

Json save_arguments(std::string id, std::uint32_t start, Json message) {
  return Json{{"conversationId", std::move(id)},
              {"startPosition", start},
              {"messages", Json::array({std::move(message)})}};
}

// The byte C3 opens a two-byte sequence, but 28 is a plain bracket and not a continuation byte, so
// the text is not UTF-8.
const std::string invalid_utf8 = "bad \xC3\x28 bytes";

// Each save meant to fail for its message starts at 0 or 1, both allowed with one message stored,
// so the position cannot be the reason for the refusal. The position cases are the reverse: a good
// message at 2, one past the count, and at 1 in a conversation that does not exist yet. The id of
// 129 bytes is one over the limit its error names.
INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusedCalls,
    ::testing::Values(
        Refusal{"missing_id", "history_save_messages",
                Json{{"startPosition", 0}, {"messages", Json::array()}}, "`conversationId`"},
        Refusal{"position_not_a_number", "history_save_messages",
                Json{{"conversationId", "thread-1-a"},
                     {"startPosition", "one"},
                     {"messages", Json::array()}},
                "`startPosition`"},
        Refusal{"message_without_content", "history_save_messages",
                save_arguments("thread-1-a", 1, Json{{"role", "user"}}), "`content`"},
        Refusal{"unknown_role", "history_save_messages",
                save_arguments("thread-1-a", 1, Json{{"role", "wizard"}, {"content", "x"}}),
                "user, assistant or system"},
        Refusal{"unknown_status", "history_save_messages",
                save_arguments("thread-1-a", 1,
                               Json{{"role", "user"}, {"content", "x"}, {"status", "lost"}}),
                "done, stopped, failed or partial"},
        Refusal{"position_beyond_the_count", "history_save_messages",
                save_arguments("thread-1-a", 2, Json{{"role", "user"}, {"content", "x"}}),
                "position 2"},
        Refusal{"new_conversation_not_at_zero", "history_save_messages",
                save_arguments("thread-2-b", 1, Json{{"role", "user"}, {"content", "x"}}),
                "position 1"},
        Refusal{"versions_not_an_object", "history_save_messages",
                save_arguments("thread-1-a", 0,
                               Json{{"role", "user"}, {"content", "x"}, {"versions", "old"}}),
                "versions of a message"},
        Refusal{"versions_index_past_the_others", "history_save_messages",
                save_arguments("thread-1-a", 0,
                               Json::parse(R"({"role": "user", "content": "x", "versions":
                                 {"others": [[{"role": "user", "content": "y"}]], "index": 2}})")),
                "versions of a message"},
        Refusal{"versions_with_an_empty_tail", "history_save_messages",
                save_arguments("thread-1-a", 0,
                               Json::parse(R"({"role": "user", "content": "x", "versions":
                                 {"others": [[]], "index": 0}})")),
                "versions of a message"},
        Refusal{"empty_id", "history_save_messages",
                save_arguments("", 0, Json{{"role", "user"}, {"content", "x"}}), "id is empty"},
        Refusal{"id_of_129_bytes", "history_open", Json{{"id", std::string(129, 'i')}},
                "128 bytes"},
        Refusal{"invalid_utf8_content", "history_save_messages",
                save_arguments("thread-1-a", 0, Json{{"role", "user"}, {"content", invalid_utf8}}),
                "not valid UTF-8"},
        Refusal{"invalid_utf8_id", "history_delete", Json{{"id", invalid_utf8}}, "not valid UTF-8"},
        Refusal{"invalid_utf8_query", "history_search", Json{{"query", invalid_utf8}},
                "not valid UTF-8"},
        Refusal{"invalid_utf8_title", "history_rename",
                Json{{"id", "thread-1-a"}, {"title", invalid_utf8}}, "not valid UTF-8"},
        Refusal{"blank_title", "history_rename", Json{{"id", "thread-1-a"}, {"title", " \n "}},
                "blank"},
        Refusal{"rename_unknown", "history_rename", Json{{"id", "thread-9-z"}, {"title", "x"}},
                "no saved conversation"},
        Refusal{"open_unknown", "history_open", Json{{"id", "thread-9-z"}},
                "no saved conversation"},
        Refusal{"open_tail_of_unknown", "history_open", Json{{"id", "thread-9-z"}, {"tail", 5}},
                "no saved conversation"},
        Refusal{"page_of_unknown", "history_messages", Json{{"id", "thread-9-z"}},
                "no saved conversation"},
        Refusal{"page_limit_not_a_number", "history_messages",
                Json{{"id", "thread-1-a"}, {"limit", "all"}}, "`limit`"},
        Refusal{"import_not_a_list", "history_import", Json{{"threads", Json{{"id", "x"}}}},
                "not a list"}),
    [](const ::testing::TestParamInfo<Refusal>& param_info) { return param_info.param.label; });

// The s suffix keeps the NUL in the string; a plain literal would end at it. The query spans the
// NUL, and cut there for the index it leaves "e" and "a", both under three characters. The index
// therefore gets no expression for it, and the hit has to be found without one.
TEST_F(HistoryCommands, ANulInsideTextIsKeptAndFound) {
  using namespace std::string_literals;
  ok("history_save_messages",
     save_arguments("thread-1-a", 0, Json{{"role", "user"}, {"content", "before\0after"s}}));
  EXPECT_EQ(ok("history_open", Json{{"id", "thread-1-a"}}).at("messages").at(0).at("content"),
            "before\0after"s);
  // The message alone: a title made from it gives no hit of its own.
  EXPECT_EQ(ok("history_search", Json{{"query", "e\0a"s}}).at("hits").size(), 1U);
}

}  // namespace
}  // namespace loomi::history::testing

// The store's reads: the sidebar's pages, one conversation, and the whole history for export.

#include <fmt/format.h>

#include "app/echoed_text.hpp"
#include "history/folded_text.hpp"
#include "history/history_store.hpp"
#include "history/store_state.hpp"
#include "history/text_rules.hpp"
#include "history/thread_records.hpp"

namespace loomi::history {

namespace {

// Holds the columns together with FROM and ORDER BY, so a caller adds only SELECT before it and,
// for paging, LIMIT after it. summary_json reads the columns by number, and `list` takes the title
// from column 1, so their order must not change alone. row_id settles the order of conversations
// updated at the same moment.
constexpr std::string_view summary_columns =
    "id, title, created_at, updated_at, message_count, provider, model, input_tokens, "
    "output_tokens, cost FROM conversations ORDER BY updated_at DESC, row_id DESC";

// Columns `first`, `first + 1` and `first + 2`: the token and cost sums kept with a conversation.
ThreadTotals totals_at(const SqliteStatement& row, int first) {
  // Each sum may be null by itself and then stays absent instead of turning into zero.
  return ThreadTotals{row.column_optional_int64(first), row.column_optional_int64(first + 1),
                      row.column_optional_double(first + 2)};
}

// Expects a row over `summary_columns`. A missing provider or model is written as null, whereas
// "totals" is left out altogether when there is nothing to put in it.
Json summary_json(const SqliteStatement& row) {
  Json summary = Json::object();
  summary["id"] = row.column_string(0);
  summary["title"] = row.column_string(1);
  summary["created_at"] = row.column_int64(2);
  summary["updated_at"] = row.column_int64(3);
  summary["message_count"] = row.column_int64(4);
  const auto provider = row.column_optional_text(5);
  const auto model = row.column_optional_text(6);
  summary["provider"] = provider ? Json(*provider) : Json(nullptr);
  summary["model"] = model ? Json(*model) : Json(nullptr);
  if (Json totals = totals_json(totals_at(row, 7)); !totals.empty())
    summary["totals"] = std::move(totals);
  return summary;
}

// The filter as the sidebar's search box gives it: white space at either end means nothing.
std::u32string trimmed(std::string_view text) {
  // Trimmed after decoding because is_white_space judges whole code points, not bytes. A filter of
  // nothing but white space ends up empty, which `list` treats as no filter.
  std::u32string points = decode_utf8(text);
  const auto first = std::ranges::find_if_not(points, is_white_space);
  points.erase(points.begin(), first);
  while (!points.empty() && is_white_space(points.back())) points.pop_back();
  return points;
}

// The message in columns `first`… of a row over `message_columns`.
HistoryMessage message_at(const SqliteStatement& row, int first) {
  // The offsets follow the order of `message_columns`. `first` is 0 for `messages_of_conversation`
  // and 1 for `page_of_conversation`, where the position comes before the message. The two token
  // counts start empty and are set below only where the row has them.
  HistoryMessage message{.role = row.column_string(first),
                         .content = row.column_string(first + 1),
                         .query_id = row.column_optional_text(first + 2),
                         .status = row.column_string(first + 3),
                         .input_tokens = {},
                         .output_tokens = {},
                         .cost = row.column_optional_double(first + 6),
                         .model = row.column_optional_text(first + 7),
                         .tokens_per_second = row.column_optional_double(first + 8),
                         .versions = stored_versions(row.column_optional_text(first + 9))};
  // Counts are written from unsigned numbers and never below zero.
  if (auto input = row.column_optional_int64(first + 4)) message.input_tokens = *input;
  if (auto output = row.column_optional_int64(first + 5)) message.output_tokens = *output;
  return message;
}

// The messages of one conversation, in order, as ConversationMessage records.
SqliteResult<Json> conversation_messages(SqliteStatement& statement, std::string_view id) {
  // export_all runs one statement for many conversations. SQLite refuses to bind a value to a
  // statement that has been stepped and not reset, so the reset has to come before the bind.
  statement.reset();
  if (auto bound = statement.bind_text(1, id); !bound)
    return std::unexpected(std::move(bound.error()));
  Json messages = Json::array();
  while (true) {
    auto row = statement.step();
    // An error halfway drops the messages read so far, so a cut-off list is never returned as a
    // whole conversation.
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) break;
    messages.push_back(conversation_message_json(message_at(statement, 0)));
  }
  return messages;
}

// `messages_of_conversation` spells out the same columns in the same order, and message_at reads
// rows of both, so the two lists and its offsets have to change together.
constexpr std::string_view message_columns =
    "role, content, query_id, status, input_tokens, output_tokens, cost, model, tokens_per_second, "
    "versions";

constexpr std::string_view messages_of_conversation =
    "SELECT role, content, query_id, status, input_tokens, output_tokens, cost, model, "
    "tokens_per_second, versions FROM messages WHERE conversation_id = ?1 ORDER BY position";

// The `limit` messages just before position ?2, read backwards along the (conversation_id,
// position) index and put back in order, so a page near the end of a long conversation costs
// what its own rows cost.
constexpr std::string_view page_of_conversation =
    "SELECT * FROM (SELECT position, {} FROM messages WHERE conversation_id = ?1 AND position < ?2 "
    "ORDER BY position DESC LIMIT ?3) ORDER BY position";

// `start` can be given back as `before` to get the page that comes just ahead of this one. With
// positions 0 to 119 and a limit of 50, the last page starts at 70, the one before it at 20, and
// the next holds 0 to 19.
struct MessagePage {
  std::int64_t start;
  Json messages;
};

// The page of at most `limit` messages ending just before `before` (the end when absent), and
// the position of its first; a page that is empty starts at the position asked for (or the end).
SqliteResult<MessagePage> message_page(SqliteDatabase& database, std::string_view id,
                                       std::int64_t message_count,
                                       std::optional<std::uint32_t> before, std::uint32_t limit) {
  // A `before` beyond the end is cut back to the count: with 30 messages, 50 becomes 30, so even
  // an empty page reports a start that lies within the conversation or at its end.
  const std::int64_t end = before ? std::min<std::int64_t>(*before, message_count) : message_count;
  // Only the constant column list is formatted into the SQL; the id, the end and the limit are
  // bound as values.
  auto statement = database.prepare(fmt::format(page_of_conversation, message_columns));
  if (!statement) return std::unexpected(std::move(statement.error()));
  SqliteResult<void> bound = statement->bind_text(1, id);
  // Each bind runs only if the one before it succeeded, so `bound` keeps the first failure.
  if (bound) bound = statement->bind_int64(2, end);
  if (bound) bound = statement->bind_int64(3, limit);
  if (!bound) return std::unexpected(std::move(bound.error()));
  Json messages = Json::array();
  std::optional<std::int64_t> start;
  while (true) {
    auto row = statement->step();
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) break;
    // The outer query has put the rows back in ascending order, so the first row holds the lowest
    // position of the page.
    if (!start) start = statement->column_int64(0);
    messages.push_back(conversation_message_json(message_at(*statement, 1)));
  }
  return MessagePage{start.value_or(end), std::move(messages)};
}

// Ends the read transaction begun before it, on every way out of the reading function.
struct EndOfRead {
  SqliteDatabase* database;
  // Without this, an early return would leave the connection inside its transaction, and the next
  // BEGIN would fail, since SQLite does not nest them. Statements prepared after the guard are
  // destroyed before it, so they are finished when the COMMIT runs. A destructor cannot return the
  // result, and these transactions only read.
  ~EndOfRead() { (void)database->execute("COMMIT"); }
};

// Includes FROM, so callers add only WHERE or ORDER BY. thread_header and message_count_of read
// the columns by number and must follow any change of order.
constexpr std::string_view thread_columns =
    "id, title, created_at, updated_at, provider, model, system_prompt, input_tokens, "
    "output_tokens, cost, message_count FROM conversations";

// Column 10 of a row over `thread_columns`.
std::int64_t message_count_of(const SqliteStatement& row) { return row.column_int64(10); }

ThreadHeader thread_header(const SqliteStatement& row) {
  ThreadHeader header{.id = row.column_string(0),
                      .title = row.column_string(1),
                      .created_at = row.column_int64(2),
                      .updated_at = row.column_int64(3),
                      .settings = std::nullopt,
                      .totals = totals_at(row, 7)};
  // The provider decides whether there are settings at all: where it is null, a stored model or
  // system prompt is not reported either.
  if (auto provider = row.column_optional_text(4)) {
    header.settings =
        ChatSettings{std::move(*provider), row.column_optional_text(5), row.column_optional_text(6)};
  }
  return header;
}

}  // namespace

// Answers one page of summaries, most recently updated first, with two counts: "total" covers
// every conversation, "matching" those that pass the filter, on this page or not. Without a filter
// SQLite picks out the page; with one, the titles are compared here, so the offset and limit are
// applied here too.
std::expected<Json, std::string> HistoryStore::list(std::optional<std::string> title_filter,
                                                    std::uint32_t offset, std::uint32_t limit) {
  if (title_filter) {
    if (auto checked = check_text(*title_filter, "title filter"); !checked)
      return std::unexpected(checked.error());
  }
  auto database = state_->readable();
  if (!database) return std::unexpected(std::move(database.error()));
  auto total = (*database)->query_int64("SELECT count(*) FROM conversations");
  if (!total) return std::unexpected(read_failure(total.error()));

  const std::u32string needle = title_filter ? trimmed(*title_filter) : std::u32string();
  Json conversations = Json::array();
  std::int64_t matching = 0;
  if (needle.empty()) {
    auto page = (*database)->prepare(fmt::format("SELECT {} LIMIT ?1 OFFSET ?2", summary_columns));
    if (!page) return std::unexpected(read_failure(page.error()));
    (void)page->bind_int64(1, limit);
    (void)page->bind_int64(2, offset);
    while (true) {
      auto row = page->step();
      if (!row) return std::unexpected(read_failure(row.error()));
      if (!*row) break;
      conversations.push_back(summary_json(*page));
    }
    // Without a filter every conversation matches, including those outside this page.
    matching = *total;
  } else {
    // Every title is read to count the matches; titles are short, and there is one per
    // conversation, not per message.
    auto all = (*database)->prepare(fmt::format("SELECT {}", summary_columns));
    if (!all) return std::unexpected(read_failure(all.error()));
    while (true) {
      auto row = all->step();
      if (!row) return std::unexpected(read_failure(row.error()));
      if (!*row) break;
      // Titles that do not match are passed over before `matching` is raised, so the offset counts
      // matches, not rows.
      if (!contains_ignoring_case(decode_utf8(all->column_text(1)), needle)) continue;
      // Here `matching` is the number of matches before this one. With offset 20 and limit 10, the
      // matches numbered 20 to 29 from zero are kept; the loop then runs on without keeping more,
      // so that `matching` ends as the full count.
      if (matching >= offset && conversations.size() < limit)
        conversations.push_back(summary_json(*all));
      ++matching;
    }
  }
  Json answer = Json::object();
  answer["conversations"] = std::move(conversations);
  answer["matching"] = matching;
  answer["total"] = *total;
  return answer;
}

// With `tail`, gives the conversation's header and its last messages, plus "start" and
// "messageCount"; without it, all the messages and neither of those keys. An id that is not found
// is an error, not an empty conversation.
std::expected<Json, std::string> HistoryStore::open_conversation(
    std::string_view id, std::optional<std::uint32_t> tail) {
  if (auto checked = check_conversation_id(id); !checked) return std::unexpected(checked.error());
  auto database = state_->readable();
  if (!database) return std::unexpected(std::move(database.error()));
  // One read transaction: the header and the messages are one moment of the conversation.
  auto snapshot = (*database)->execute("BEGIN");
  if (!snapshot) return std::unexpected(read_failure(snapshot.error()));
  // Made only after BEGIN has succeeded, so a failed BEGIN is not followed by a COMMIT.
  const EndOfRead end_read{*database};

  auto header = (*database)->prepare(fmt::format("SELECT {} WHERE id = ?1", thread_columns));
  if (!header) return std::unexpected(read_failure(header.error()));
  (void)header->bind_text(1, id);
  auto found = header->step();
  if (!found) return std::unexpected(read_failure(found.error()));
  if (!*found)
    return std::unexpected("There is no saved conversation with the id " + app::echoed_text(id) + ".");
  const ThreadHeader thread = thread_header(*header);

  if (tail) {
    // `header` still stands on its row, so the count is read from there and belongs to the same
    // snapshot as the messages below.
    const std::int64_t count = message_count_of(*header);
    // With no `before` the page ends at the last message. For 120 messages at positions 0 to 119,
    // a tail of 50 starts at 70, a tail of 200 gives all of them from 0, and a tail of 0 gives
    // none and a start of 120.
    auto page = message_page(**database, id, count, std::nullopt, *tail);
    if (!page) return std::unexpected(read_failure(page.error()));
    Json answer = chat_thread_json(thread, std::move(page->messages));
    answer["start"] = page->start;
    answer["messageCount"] = count;
    return answer;
  }
  auto statement = (*database)->prepare(messages_of_conversation);
  if (!statement) return std::unexpected(read_failure(statement.error()));
  auto messages = conversation_messages(*statement, id);
  if (!messages) return std::unexpected(read_failure(messages.error()));
  return chat_thread_json(thread, std::move(*messages));
}

// Gives the messages just below `before`, or the last ones when it is absent, without the
// conversation's header. The count is read again in the same transaction as the page, so the two
// agree even if the conversation has changed since it was opened.
std::expected<Json, std::string> HistoryStore::read_messages(std::string_view id,
                                                             std::optional<std::uint32_t> before,
                                                             std::uint32_t limit) {
  if (auto checked = check_conversation_id(id); !checked) return std::unexpected(checked.error());
  auto database = state_->readable();
  if (!database) return std::unexpected(std::move(database.error()));
  auto snapshot = (*database)->execute("BEGIN");
  if (!snapshot) return std::unexpected(read_failure(snapshot.error()));
  const EndOfRead end_read{*database};

  auto counted = (*database)->prepare("SELECT message_count FROM conversations WHERE id = ?1");
  if (!counted) return std::unexpected(read_failure(counted.error()));
  (void)counted->bind_text(1, id);
  auto found = counted->step();
  if (!found) return std::unexpected(read_failure(found.error()));
  if (!*found)
    return std::unexpected("There is no saved conversation with the id " + app::echoed_text(id) + ".");
  const std::int64_t count = counted->column_int64(0);
  auto page = message_page(**database, id, count, before, limit);
  if (!page) return std::unexpected(read_failure(page.error()));
  Json answer = Json::object();
  answer["start"] = page->start;
  answer["messages"] = std::move(page->messages);
  answer["messageCount"] = count;
  return answer;
}

// Walks the conversations, most recently updated first, and reads the messages of each in full
// before moving on. The whole history is gathered in memory, and a failure at any point gives an
// error instead of a partial export. An empty history gives an empty array.
std::expected<Json, std::string> HistoryStore::export_all() {
  auto database = state_->readable();
  if (!database) return std::unexpected(std::move(database.error()));
  // One read transaction: the export is one moment of the history.
  auto snapshot = (*database)->execute("BEGIN");
  if (!snapshot) return std::unexpected(read_failure(snapshot.error()));
  const EndOfRead end_read{*database};

  auto threads_statement = (*database)->prepare(
      fmt::format("SELECT {} ORDER BY updated_at DESC, row_id DESC", thread_columns));
  // A statement of its own, because `threads_statement` is still being stepped while messages are
  // read; it is prepared once and run again for each conversation.
  auto messages_statement = (*database)->prepare(messages_of_conversation);
  if (!threads_statement) return std::unexpected(read_failure(threads_statement.error()));
  if (!messages_statement) return std::unexpected(read_failure(messages_statement.error()));
  Json threads = Json::array();
  while (true) {
    auto row = threads_statement->step();
    if (!row) return std::unexpected(read_failure(row.error()));
    if (!*row) break;
    const ThreadHeader thread = thread_header(*threads_statement);
    auto messages = conversation_messages(*messages_statement, thread.id);
    if (!messages) return std::unexpected(read_failure(messages.error()));
    threads.push_back(chat_thread_json(thread, std::move(*messages)));
  }
  return threads;
}

}  // namespace loomi::history

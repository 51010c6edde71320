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

constexpr std::string_view summary_columns =
    "id, title, created_at, updated_at, message_count, provider, model, input_tokens, "
    "output_tokens, cost FROM conversations ORDER BY updated_at DESC, row_id DESC";

// Columns `first`, `first + 1` and `first + 2`: the token and cost sums kept with a conversation.
ThreadTotals totals_at(const SqliteStatement& row, int first) {
  return ThreadTotals{row.column_optional_int64(first), row.column_optional_int64(first + 1),
                      row.column_optional_double(first + 2)};
}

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
  std::u32string points = decode_utf8(text);
  const auto first = std::ranges::find_if_not(points, is_white_space);
  points.erase(points.begin(), first);
  while (!points.empty() && is_white_space(points.back())) points.pop_back();
  return points;
}

// The messages of one conversation, in order, as ConversationMessage records.
SqliteResult<Json> conversation_messages(SqliteStatement& statement, std::string_view id) {
  statement.reset();
  if (auto bound = statement.bind_text(1, id); !bound)
    return std::unexpected(std::move(bound.error()));
  Json messages = Json::array();
  while (true) {
    auto row = statement.step();
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) break;
    HistoryMessage message{.role = statement.column_string(0),
                           .content = statement.column_string(1),
                           .query_id = statement.column_optional_text(2),
                           .status = statement.column_string(3),
                           .input_tokens = {},
                           .output_tokens = {},
                           .cost = statement.column_optional_double(6),
                           .model = statement.column_optional_text(7),
                           .tokens_per_second = statement.column_optional_double(8)};
    // Counts are written from unsigned numbers and never below zero.
    if (auto input = statement.column_optional_int64(4)) message.input_tokens = *input;
    if (auto output = statement.column_optional_int64(5)) message.output_tokens = *output;
    messages.push_back(conversation_message_json(message));
  }
  return messages;
}

constexpr std::string_view messages_of_conversation =
    "SELECT role, content, query_id, status, input_tokens, output_tokens, cost, model, "
    "tokens_per_second FROM messages WHERE conversation_id = ?1 ORDER BY position";

constexpr std::string_view thread_columns =
    "id, title, created_at, updated_at, provider, model, system_prompt, input_tokens, "
    "output_tokens, cost FROM conversations";

ThreadHeader thread_header(const SqliteStatement& row) {
  ThreadHeader header{.id = row.column_string(0),
                      .title = row.column_string(1),
                      .created_at = row.column_int64(2),
                      .updated_at = row.column_int64(3),
                      .settings = std::nullopt,
                      .totals = totals_at(row, 7)};
  if (auto provider = row.column_optional_text(4)) {
    header.settings =
        ChatSettings{std::move(*provider), row.column_optional_text(5), row.column_optional_text(6)};
  }
  return header;
}

}  // namespace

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
      if (!contains_ignoring_case(decode_utf8(all->column_text(1)), needle)) continue;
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

std::expected<Json, std::string> HistoryStore::open_conversation(std::string_view id) {
  if (auto checked = check_conversation_id(id); !checked) return std::unexpected(checked.error());
  auto database = state_->readable();
  if (!database) return std::unexpected(std::move(database.error()));
  auto header = (*database)->prepare(fmt::format("SELECT {} WHERE id = ?1", thread_columns));
  if (!header) return std::unexpected(read_failure(header.error()));
  (void)header->bind_text(1, id);
  auto found = header->step();
  if (!found) return std::unexpected(read_failure(found.error()));
  if (!*found)
    return std::unexpected("There is no saved conversation with the id " + app::echoed_text(id) + ".");
  const ThreadHeader thread = thread_header(*header);

  auto statement = (*database)->prepare(messages_of_conversation);
  if (!statement) return std::unexpected(read_failure(statement.error()));
  auto messages = conversation_messages(*statement, id);
  if (!messages) return std::unexpected(read_failure(messages.error()));
  return chat_thread_json(thread, std::move(*messages));
}

std::expected<Json, std::string> HistoryStore::export_all() {
  auto database = state_->readable();
  if (!database) return std::unexpected(std::move(database.error()));
  // One read transaction: the export is one moment of the history.
  auto snapshot = (*database)->execute("BEGIN");
  if (!snapshot) return std::unexpected(read_failure(snapshot.error()));
  struct EndRead {
    SqliteDatabase* database;
    ~EndRead() { (void)database->execute("COMMIT"); }
  } end_read{*database};

  auto threads_statement = (*database)->prepare(
      fmt::format("SELECT {} ORDER BY updated_at DESC, row_id DESC", thread_columns));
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

// The store's writes. Each command is one transaction: it is all written or, on any failure (a
// full disk among them), none of it, and what was saved before stays as it was.

#include <limits>

#include "app/echoed_text.hpp"
#include "history/history_store.hpp"
#include "history/store_state.hpp"
#include "history/text_rules.hpp"
#include "history/thread_records.hpp"
#include "loomi/text/utf8_text.hpp"

namespace loomi::history {

namespace {

// Parameters 1 to 13 are bound by number in write_message, so the two change together. On a
// conflict every column but created_at is replaced: a message written over an old position keeps
// the time that position was first filled.
constexpr std::string_view upsert_message_sql = R"sql(
INSERT INTO messages (conversation_id, position, role, content, query_id, status, created_at,
                      input_tokens, output_tokens, cost, model, tokens_per_second, versions)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)
ON CONFLICT (conversation_id, position) DO UPDATE SET
  role = excluded.role, content = excluded.content, query_id = excluded.query_id,
  status = excluded.status, input_tokens = excluded.input_tokens,
  output_tokens = excluded.output_tokens, cost = excluded.cost, model = excluded.model,
  tokens_per_second = excluded.tokens_per_second, versions = excluded.versions
)sql";

// An edited or regenerated turn can leave the conversation shorter than it was: what lay beyond
// its new end is the earlier version now, kept in the versions of the turn's first message.
constexpr std::string_view delete_beyond_sql =
    "DELETE FROM messages WHERE conversation_id = ?1 AND position >= ?2";

// All three columns are replaced together, so settings without a model or a system prompt clear
// the stored ones rather than leave them.
constexpr std::string_view update_settings_sql =
    "UPDATE conversations SET provider = ?2, model = ?3, system_prompt = ?4 WHERE id = ?1";

// Token sums and cost are left out here; update_totals fills them once the messages are in.
constexpr std::string_view insert_conversation_sql = R"sql(
INSERT INTO conversations (id, title, title_set_by_user, created_at, updated_at, message_count)
VALUES (?1, ?2, ?3, ?4, ?5, ?6)
)sql";

// Count, token sums and time follow the messages now stored, in one pass over them.
constexpr std::string_view update_totals_sql = R"sql(
UPDATE conversations SET
  updated_at = ?2, message_count = totals.messages, input_tokens = totals.input_tokens,
  output_tokens = totals.output_tokens, cost = totals.cost
FROM (SELECT count(*) AS messages, sum(input_tokens) AS input_tokens,
             sum(output_tokens) AS output_tokens, sum(cost) AS cost
      FROM messages WHERE conversation_id = ?1) AS totals
WHERE id = ?1
)sql";

// A count above the largest signed value is stored as that largest value, 9223372036854775807,
// because a plain cast would turn it negative. A missing count stays missing, so it is not
// confused with zero.
std::optional<std::int64_t> as_int64(std::optional<std::uint64_t> value) {
  if (!value) return std::nullopt;
  return static_cast<std::int64_t>(
      std::min<std::uint64_t>(*value, std::numeric_limits<std::int64_t>::max()));
}

// The first error of a chain of binds and the step that follows them.
SqliteResult<void> write_message(SqliteStatement& upsert, std::string_view conversation_id,
                                 std::int64_t position, const HistoryMessage& message,
                                 std::int64_t now_ms) {
  // One prepared statement serves a whole run of messages, and SQLite takes no new binds on a
  // stepped statement until it is reset.
  upsert.reset();
  SqliteResult<void> result = upsert.bind_text(1, conversation_id);
  if (result) result = upsert.bind_int64(2, position);
  if (result) result = upsert.bind_text(3, message.role);
  if (result) result = upsert.bind_text(4, message.content);
  if (result) result = upsert.bind_optional_text(5, message.query_id);
  if (result) result = upsert.bind_text(6, message.status);
  // This time lands only in a new row; over an existing position the upsert ignores it.
  if (result) result = upsert.bind_int64(7, now_ms);
  if (result) result = upsert.bind_optional_int64(8, as_int64(message.input_tokens));
  if (result) result = upsert.bind_optional_int64(9, as_int64(message.output_tokens));
  if (result) result = upsert.bind_optional_double(10, message.cost);
  if (result) result = upsert.bind_optional_text(11, message.model);
  if (result) result = upsert.bind_optional_double(12, message.tokens_per_second);
  // The earlier versions of a turn travel as JSON text in one column, and a message without any
  // gets a missing value, not an empty list.
  if (result) {
    result = upsert.bind_optional_text(
        13, message.versions ? std::optional<std::string>(to_json_text(*message.versions))
                             : std::nullopt);
  }
  // Reached with a good result only if every bind succeeded, so a half-bound row is never written.
  if (result) result = upsert.run();
  return result;
}

// What a write must know of the stored conversation beforehand: how long it is, and whether its
// title may still be derived from the messages.
struct ConversationRow {
  std::int64_t message_count = 0;
  std::string title;
  bool title_set_by_user = false;
};

// Three outcomes are kept apart: a database error, an empty optional for an unknown id, and the
// row. Both callers ask inside their transaction, so the answer still holds when they write.
SqliteResult<std::optional<ConversationRow>> find_conversation(SqliteDatabase& database,
                                                               std::string_view id) {
  auto statement = database.prepare(
      "SELECT message_count, title, title_set_by_user FROM conversations WHERE id = ?1");
  if (!statement) return std::unexpected(std::move(statement.error()));
  if (auto bound = statement->bind_text(1, id); !bound)
    return std::unexpected(std::move(bound.error()));
  auto row = statement->step();
  if (!row) return std::unexpected(std::move(row.error()));
  // A step without a row means the id is unknown, which is an ordinary answer here and not a
  // failure.
  if (!*row) return std::optional<ConversationRow>();
  // Columns count from 0, in the order of the SELECT, while bound parameters count from 1.
  return ConversationRow{statement->column_int64(0), statement->column_string(1),
                         statement->column_int64(2) != 0};
}

// A plain insert with no conflict clause, so callers first make sure through find_conversation
// that the id is new. The row has to exist before write_settings, update_totals or the title
// update run, since those only update.
SqliteResult<void> insert_conversation(SqliteDatabase& database, std::string_view id,
                                       std::string_view title, bool title_set_by_user,
                                       std::int64_t created_at, std::int64_t updated_at,
                                       std::int64_t message_count) {
  auto statement = database.prepare(insert_conversation_sql);
  if (!statement) return std::unexpected(std::move(statement.error()));
  SqliteResult<void> result = statement->bind_text(1, id);
  if (result) result = statement->bind_text(2, title);
  if (result) result = statement->bind_int64(3, title_set_by_user ? 1 : 0);
  if (result) result = statement->bind_int64(4, created_at);
  if (result) result = statement->bind_int64(5, updated_at);
  if (result) result = statement->bind_int64(6, message_count);
  if (result) result = statement->run();
  return result;
}

// The title from the first user message now stored, written only when it changed (the title
// index is rewritten with it).
SqliteResult<void> refresh_derived_title(SqliteDatabase& database, std::string_view id,
                                         std::string_view current) {
  // Reads the stored rows rather than the messages just passed in, because a save that starts
  // later in the conversation does not carry the first prompt. It must therefore run after the new
  // rows are written and the old tail is deleted.
  auto first_prompt = database.prepare(
      "SELECT content FROM messages WHERE conversation_id = ?1 AND role = 'user' ORDER BY position "
      "LIMIT 1");
  if (!first_prompt) return std::unexpected(std::move(first_prompt.error()));
  (void)first_prompt->bind_text(1, id);
  auto row = first_prompt->step();
  if (!row) return std::unexpected(std::move(row.error()));
  // With no user message stored, derived_title is given nothing and picks the title for that case
  // itself.
  const std::string title = derived_title(
      *row ? std::optional<std::string_view>(first_prompt->column_text(0)) : std::nullopt);
  if (title == current) return {};
  auto update = database.prepare("UPDATE conversations SET title = ?2 WHERE id = ?1");
  if (!update) return std::unexpected(std::move(update.error()));
  (void)update->bind_text(1, id);
  (void)update->bind_text(2, title);
  return update->run();
}

// Recounts from the rows instead of adding differences, so replaced and deleted messages need no
// bookkeeping. It has to follow the last change to the messages: rows with 10 and 20 input tokens
// give 30, whatever was stored before.
SqliteResult<void> update_totals(SqliteDatabase& database, std::string_view id,
                                 std::int64_t now_ms) {
  auto update = database.prepare(update_totals_sql);
  if (!update) return std::unexpected(std::move(update.error()));
  (void)update->bind_text(1, id);
  (void)update->bind_int64(2, now_ms);
  return update->run();
}

// For an unknown id the update matches no row and still succeeds, so callers make sure the
// conversation exists first.
SqliteResult<void> write_settings(SqliteDatabase& database, std::string_view id,
                                  const ChatSettings& settings) {
  auto update = database.prepare(update_settings_sql);
  if (!update) return std::unexpected(std::move(update.error()));
  SqliteResult<void> result = update->bind_text(1, id);
  if (result) result = update->bind_text(2, settings.provider);
  if (result) result = update->bind_optional_text(3, settings.model);
  if (result) result = update->bind_optional_text(4, settings.system_prompt);
  if (result) result = update->run();
  return result;
}

// Stops at the first message that fails and hands back its reason; an empty list passes.
std::expected<void, std::string> check_messages(std::span<const HistoryMessage> messages) {
  for (const auto& message : messages) {
    if (auto checked = check_message(message); !checked) return checked;
  }
  return {};
}

}  // namespace

// Writes the messages at positions start, start + 1 and so on, and makes the last of them the end
// of the conversation. A start equal to the stored count appends; a smaller one replaces from
// there on. The answer holds the id and the resulting message count.
std::expected<Json, std::string> HistoryStore::save_messages(
    std::string_view id, std::uint32_t start, std::span<const HistoryMessage> messages,
    std::int64_t now_ms, const std::optional<ChatSettings>& settings) {
  // All input is checked before the database is asked for, so a bad id, message or setting is
  // refused without opening a transaction.
  if (auto checked = check_conversation_id(id); !checked) return std::unexpected(checked.error());
  if (auto checked = check_messages(messages); !checked) return std::unexpected(checked.error());
  if (settings) {
    if (auto checked = check_settings(*settings); !checked)
      return std::unexpected(checked.error());
  }
  auto database = state_->writable();
  if (!database) return std::unexpected(std::move(database.error()));
  SqliteDatabase& db = **database;

  // The lookup belongs inside the transaction, because the count it returns decides which
  // positions are accepted and which are deleted. Each return before the commit gives up
  // everything written so far.
  auto transaction = SqliteTransaction::begin(db);
  if (!transaction) return std::unexpected(write_failure(transaction.error()));
  auto found = find_conversation(db, id);
  if (!found) return std::unexpected(write_failure(found.error()));
  // An unknown conversation counts as holding 0 messages, so its first save can only start at 0.
  const std::int64_t count = *found ? (*found)->message_count : 0;
  // Positions must stay without gaps: with 4 messages stored, a start of 4 appends and a start of
  // 5 is refused.
  if (start > count) {
    return std::unexpected("The messages start at position " + std::to_string(start) +
                           ", after the " + std::to_string(count) + " the conversation holds.");
  }
  Json answer = Json::object();
  answer["id"] = id;
  // No message: a conversation is created by its first message, not before; one that exists
  // may still take new settings.
  if (messages.empty()) {
    // Settings sent for an unknown id without messages are not stored, and the answer then reports
    // a count of 0.
    if (*found && settings) {
      if (auto written = write_settings(db, id, *settings); !written)
        return std::unexpected(write_failure(written.error()));
      if (auto committed = transaction->commit(); !committed)
        return std::unexpected(write_failure(committed.error()));
    }
    answer["message_count"] = count;
    return answer;
  }
  // The row goes in under the placeholder title and with a count of 0; the title and totals steps
  // below bring both up to date.
  if (!*found) {
    if (auto inserted = insert_conversation(db, id, untitled, false, now_ms, now_ms, 0);
        !inserted) {
      return std::unexpected(write_failure(inserted.error()));
    }
  }

  auto upsert = db.prepare(upsert_message_sql);
  if (!upsert) return std::unexpected(write_failure(upsert.error()));
  for (std::size_t index = 0; index < messages.size(); ++index) {
    // Both parts are widened before the addition, so a start near the 32-bit limit does not wrap
    // round.
    const auto position = static_cast<std::int64_t>(start) + static_cast<std::int64_t>(index);
    if (auto written = write_message(*upsert, id, position, messages[index], now_ms); !written) {
      return std::unexpected(write_failure(written.error()));
    }
  }
  const auto end = static_cast<std::int64_t>(start + messages.size());
  // With 6 messages stored, a start of 2 and 2 new messages, end is 4, and positions 4 and 5 are
  // deleted. When end reaches or passes the old count there is nothing beyond it.
  if (end < count) {
    auto beyond = db.prepare(delete_beyond_sql);
    if (!beyond) return std::unexpected(write_failure(beyond.error()));
    (void)beyond->bind_text(1, id);
    (void)beyond->bind_int64(2, end);
    if (auto done = beyond->run(); !done) return std::unexpected(write_failure(done.error()));
  }
  // A title given through rename, or imported as the user's own, is kept however the first prompt
  // changes.
  const bool user_titled = *found && (*found)->title_set_by_user;
  if (!user_titled) {
    // A conversation created above holds the placeholder, so that is what the derived title is
    // compared with.
    const std::string current = *found ? (*found)->title : std::string(untitled);
    if (auto titled = refresh_derived_title(db, id, current); !titled) {
      return std::unexpected(write_failure(titled.error()));
    }
  }
  if (auto totals = update_totals(db, id, now_ms); !totals)
    return std::unexpected(write_failure(totals.error()));
  // Settings come after the insert so that a new conversation has a row to take them. Without
  // settings the stored ones stay.
  if (settings) {
    if (auto written = write_settings(db, id, *settings); !written)
      return std::unexpected(write_failure(written.error()));
  }
  if (auto committed = transaction->commit(); !committed)
    return std::unexpected(write_failure(committed.error()));
  // Positions run from 0 without gaps and nothing lies beyond end, so end is also the number of
  // messages stored.
  answer["message_count"] = end;
  return answer;
}

// Sets the mark that stops save_messages from deriving the title again. It is a single statement,
// which SQLite applies whole or not at all, so it needs no explicit transaction.
std::expected<void, std::string> HistoryStore::rename(std::string_view id, std::string_view title) {
  if (auto checked = check_conversation_id(id); !checked) return checked;
  if (auto checked = check_text(title, "title"); !checked) return checked;
  if (text::is_blank(title)) return std::unexpected("A conversation's title cannot be blank.");
  auto database = state_->writable();
  if (!database) return std::unexpected(std::move(database.error()));
  auto update = (*database)->prepare(
      "UPDATE conversations SET title = ?2, title_set_by_user = 1 WHERE id = ?1");
  if (!update) return std::unexpected(write_failure(update.error()));
  (void)update->bind_text(1, id);
  (void)update->bind_text(2, title);
  if (auto done = update->run(); !done) return std::unexpected(write_failure(done.error()));
  // An update that matches no row is no error to SQLite, so an unknown id shows only in the change
  // count. A matched row counts even if the title is the same as before.
  if ((*database)->changes() == 0) {
    return std::unexpected("There is no saved conversation with the id " + app::echoed_text(id) + ".");
  }
  return {};
}

// An unknown id is not an error: the answer is false, and true means a conversation was deleted.
std::expected<bool, std::string> HistoryStore::remove(std::string_view id) {
  if (auto checked = check_conversation_id(id); !checked) return std::unexpected(checked.error());
  auto database = state_->writable();
  if (!database) return std::unexpected(std::move(database.error()));
  SqliteDatabase& db = **database;
  auto transaction = SqliteTransaction::begin(db);
  if (!transaction) return std::unexpected(write_failure(transaction.error()));
  // The messages first, by name: their index rows go with them through their trigger.
  for (const char* sql : {"DELETE FROM messages WHERE conversation_id = ?1",
                          "DELETE FROM conversations WHERE id = ?1"}) {
    auto statement = db.prepare(sql);
    if (!statement) return std::unexpected(write_failure(statement.error()));
    (void)statement->bind_text(1, id);
    if (auto done = statement->run(); !done) return std::unexpected(write_failure(done.error()));
  }
  // SQLite reports the changes of the latest statement, here the delete from conversations. That
  // delete must stay last in the list, or the answer would speak of messages instead.
  const bool was_there = db.changes() > 0;
  if (auto committed = transaction->commit(); !committed)
    return std::unexpected(write_failure(committed.error()));
  return was_there;
}

// One transaction covers the whole list. An entry that cannot be read is counted and passed over,
// but a database failure ends the import and drops the conversations already written in it.
std::expected<Json, std::string> HistoryStore::import_threads(const Json& threads,
                                                              std::int64_t now_ms) {
  if (!threads.is_array())
    return std::unexpected("The history to import is not a list of conversations.");
  auto database = state_->writable();
  if (!database) return std::unexpected(std::move(database.error()));
  SqliteDatabase& db = **database;
  auto transaction = SqliteTransaction::begin(db);
  if (!transaction) return std::unexpected(write_failure(transaction.error()));
  auto upsert = db.prepare(upsert_message_sql);
  if (!upsert) return std::unexpected(write_failure(upsert.error()));

  std::int64_t imported = 0;
  std::int64_t skipped = 0;
  std::int64_t rejected = 0;
  for (const auto& entry : threads) {
    auto thread = read_imported_thread(entry);
    if (!thread) {
      ++rejected;
      continue;
    }
    // The lookup also sees conversations inserted earlier in this loop, so of two entries with the
    // same id in one list the second is skipped.
    auto existing = find_conversation(db, thread->id);
    if (!existing) return std::unexpected(write_failure(existing.error()));
    // Never a second copy: importing the same export twice changes nothing.
    if (*existing) {
      ++skipped;
      continue;
    }
    const auto first_prompt = std::ranges::find(thread->messages, "user", &HistoryMessage::role);
    const std::string derived =
        derived_title(first_prompt != thread->messages.end()
                          ? std::optional<std::string_view>(first_prompt->content)
                          : std::nullopt);
    // The thread's own title wins over the derived one. If the two differ it is marked as the
    // user's, so later saves keep it; if they are equal it goes on following the first prompt.
    const std::string title = thread->title.value_or(derived);
    // Each missing time falls back to the time of the import on its own, without regard to the
    // other.
    const std::int64_t created_at = thread->created_at.value_or(now_ms);
    const std::int64_t updated_at = thread->updated_at.value_or(now_ms);
    if (auto inserted =
            insert_conversation(db, thread->id, title, title != derived, created_at, updated_at,
                                static_cast<std::int64_t>(thread->messages.size()));
        !inserted) {
      return std::unexpected(write_failure(inserted.error()));
    }
    if (thread->settings) {
      if (auto written = write_settings(db, thread->id, *thread->settings); !written)
        return std::unexpected(write_failure(written.error()));
    }
    // The id is new, so positions start at 0 and each write inserts. Messages take the
    // conversation's creation time.
    for (std::size_t position = 0; position < thread->messages.size(); ++position) {
      if (auto written = write_message(*upsert, thread->id, static_cast<std::int64_t>(position),
                                       thread->messages[position], created_at);
          !written) {
        return std::unexpected(write_failure(written.error()));
      }
    }
    // The sums of tokens and cost, keeping the thread's own time.
    if (auto totals = update_totals(db, thread->id, updated_at); !totals)
      return std::unexpected(write_failure(totals.error()));
    ++imported;
  }
  if (auto committed = transaction->commit(); !committed)
    return std::unexpected(write_failure(committed.error()));
  // Each entry raises exactly one of the three counters, so together they equal the length of the
  // list.
  Json answer = Json::object();
  answer["imported"] = imported;
  answer["skipped"] = skipped;
  answer["rejected"] = rejected;
  return answer;
}

}  // namespace loomi::history

#include "history/schema.hpp"

#include <fmt/format.h>

#include <array>
#include <string_view>

namespace loomi::history {

namespace {

// Version 1: conversations and their messages. row_id gives each conversation a key that
// VACUUM never renumbers, which the title index of version 2 relies on. A message's content
// comes last, so reading its other columns never walks the pages of a long text.
constexpr std::string_view conversations_and_messages = R"sql(
CREATE TABLE conversations (
  row_id INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  title TEXT NOT NULL,
  title_set_by_user INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  message_count INTEGER NOT NULL DEFAULT 0,
  provider TEXT,
  model TEXT,
  input_tokens INTEGER,
  output_tokens INTEGER,
  cost REAL
);
CREATE INDEX conversations_by_update ON conversations (updated_at, row_id);
CREATE TABLE messages (
  id INTEGER PRIMARY KEY,
  conversation_id TEXT NOT NULL REFERENCES conversations (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  role TEXT NOT NULL,
  query_id TEXT,
  status TEXT NOT NULL DEFAULT 'done',
  created_at INTEGER NOT NULL,
  input_tokens INTEGER,
  output_tokens INTEGER,
  cost REAL,
  content TEXT NOT NULL,
  UNIQUE (conversation_id, position)
);
)sql";

// Version 2: trigram indexes over message contents and titles. They hold no text of their own
// (external content); the triggers keep them in step with every insert, change and delete, and
// 'rebuild' fills them from the rows already there. The trigram tokenizer stops reading at a
// NUL, and SQLite has no function that replaces one, so the indexes read each text as a JSON
// string literal (json_quote, a generated column): every NUL, quote, backslash and control
// character is escaped, every other character is as written. Search pieces never hold those
// characters (search_terms.cpp), so each is found in the literal exactly where it is in the
// text, words after a NUL included.
constexpr std::string_view full_text_index = R"sql(
ALTER TABLE messages ADD COLUMN search_text TEXT
  GENERATED ALWAYS AS (json_quote(content)) VIRTUAL;
CREATE VIRTUAL TABLE message_texts USING fts5 (
  search_text, content = 'messages', content_rowid = 'id', tokenize = 'trigram'
);
CREATE TRIGGER message_texts_after_insert AFTER INSERT ON messages BEGIN
  INSERT INTO message_texts (rowid, search_text) VALUES (new.id, new.search_text);
END;
CREATE TRIGGER message_texts_after_update AFTER UPDATE OF content ON messages BEGIN
  INSERT INTO message_texts (message_texts, rowid, search_text) VALUES ('delete', old.id, old.search_text);
  INSERT INTO message_texts (rowid, search_text) VALUES (new.id, new.search_text);
END;
CREATE TRIGGER message_texts_after_delete AFTER DELETE ON messages BEGIN
  INSERT INTO message_texts (message_texts, rowid, search_text) VALUES ('delete', old.id, old.search_text);
END;
INSERT INTO message_texts (message_texts) VALUES ('rebuild');

ALTER TABLE conversations ADD COLUMN search_title TEXT
  GENERATED ALWAYS AS (json_quote(title)) VIRTUAL;
CREATE VIRTUAL TABLE conversation_titles USING fts5 (
  search_title, content = 'conversations', content_rowid = 'row_id', tokenize = 'trigram'
);
CREATE TRIGGER conversation_titles_after_insert AFTER INSERT ON conversations BEGIN
  INSERT INTO conversation_titles (rowid, search_title) VALUES (new.row_id, new.search_title);
END;
CREATE TRIGGER conversation_titles_after_update AFTER UPDATE OF title ON conversations BEGIN
  INSERT INTO conversation_titles (conversation_titles, rowid, search_title)
    VALUES ('delete', old.row_id, old.search_title);
  INSERT INTO conversation_titles (rowid, search_title) VALUES (new.row_id, new.search_title);
END;
CREATE TRIGGER conversation_titles_after_delete AFTER DELETE ON conversations BEGIN
  INSERT INTO conversation_titles (conversation_titles, rowid, search_title)
    VALUES ('delete', old.row_id, old.search_title);
END;
INSERT INTO conversation_titles (conversation_titles) VALUES ('rebuild');
)sql";

// Version 3: where a conversation's prompts go (its back end and model were there already) and
// its own system prompt; for each message the model that answered and a local model's speed.
// Added columns land after a message's content; only opening a conversation reads them, and it
// reads the content anyway.
constexpr std::string_view chat_settings = R"sql(
ALTER TABLE conversations ADD COLUMN system_prompt TEXT;
ALTER TABLE messages ADD COLUMN model TEXT;
ALTER TABLE messages ADD COLUMN tokens_per_second REAL;
)sql";

// Version 4: the earlier versions of a turn (an edited prompt, a regenerated reply), kept on the
// first message of the part that replaced them as the page's JSON. Null for a message that never
// branched; never indexed, so search finds only the messages on screen.
constexpr std::string_view turn_versions = R"sql(
ALTER TABLE messages ADD COLUMN versions TEXT CHECK (versions IS NULL OR json_valid(versions));
)sql";

// migrations[n] takes a file from version n to n + 1.
constexpr std::array<std::string_view, latest_schema_version> migrations{
    conversations_and_messages, full_text_index, chat_settings, turn_versions};

}  // namespace

SqliteResult<std::int64_t> schema_version(SqliteDatabase& database) {
  return database.query_int64("PRAGMA user_version");
}

SqliteResult<void> migrate(SqliteDatabase& database, std::int64_t target) {
  auto version = schema_version(database);
  if (!version) return std::unexpected(std::move(version.error()));
  for (std::int64_t from = *version; from < target && from < latest_schema_version; ++from) {
    auto transaction = SqliteTransaction::begin(database);
    if (!transaction) return std::unexpected(std::move(transaction.error()));
    if (auto done = database.execute(migrations[static_cast<std::size_t>(from)]); !done)
      return done;
    // A pragma takes no bound parameter; the number is our own constant, never outside text.
    if (auto stepped = database.execute(fmt::format("PRAGMA user_version = {}", from + 1));
        !stepped)
      return stepped;
    if (auto committed = transaction->commit(); !committed) return committed;
  }
  return {};
}

}  // namespace loomi::history

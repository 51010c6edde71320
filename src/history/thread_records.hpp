#pragma once

// The conversation as the page has always kept it: ChatThread {"id", "title", "messages",
// "createdAt", "updatedAt"} with ConversationMessage {"role", "content"} plus "queryId" and
// "streaming": false for a streamed reply. Newer fields are only added, and only when known: the
// thread's "settings" and "totals", a message's "ending" ("stopped" or "failed"), "model",
// "inputTokens", "outputTokens", "cost", "tokensPerSecond" and "versions" (the earlier versions of
// the turn the message begins). One writer (open, export) and one reader (import).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_store.hpp"
#include "loomi/json/json.hpp"

namespace loomi::history {

// One stored message as the page reads it back. Its status "partial" reads as finished: what
// was saved while it streamed is all there is.
Json conversation_message_json(const HistoryMessage& message);

// A message's versions as its column holds them (JSON text, or null), read back; text the store
// did not write itself reads as none rather than failing the whole conversation.
std::optional<Json> stored_versions(const std::optional<std::string>& column);

struct ThreadTotals {
  std::optional<std::int64_t> input_tokens;
  std::optional<std::int64_t> output_tokens;
  std::optional<double> cost;
};

Json totals_json(const ThreadTotals& totals);

struct ThreadHeader {
  std::string id;
  std::string title;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::optional<ChatSettings> settings;
  ThreadTotals totals;
};

Json chat_thread_json(const ThreadHeader& header, Json messages);

// A ChatThread from an import, read leniently where old histories vary: a message role the
// history does not know reads as "system", "streaming" is ignored (nothing streams once
// saved), a message that is not an object with text content is left out, and a title or time
// that is not a string or number is as if absent.
struct ImportedThread {
  std::string id;
  std::optional<std::string> title;
  std::vector<HistoryMessage> messages;
  std::optional<std::int64_t> created_at;
  std::optional<std::int64_t> updated_at;
  std::optional<ChatSettings> settings;
};

// Nothing for an entry that is not a thread: not an object, no usable string id, no list of
// messages, or text that is not valid UTF-8.
std::optional<ImportedThread> read_imported_thread(const Json& entry);

}  // namespace loomi::history

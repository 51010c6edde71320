#pragma once

// The conversation history: one SQLite file, one row per message, a trigram full-text index over
// message contents and titles. The store is not thread-safe: one thread owns it (HistoryService
// gives it one) and calls everything on it. Answers are the records of docs/history.md.
//
// Opening never fails: a store that could not be opened answers its status as "unavailable" (or
// "in_use" while another process holds the lock) and tries again at the next call.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "loomi/json/json.hpp"

namespace loomi::history {

struct StoreOptions {
  std::filesystem::path file;
  // SQLite's page limit for the file; a write past it fails as a full disk would. Tests use it.
  std::optional<std::int64_t> max_page_count;
  // The flock on `<file>.lock` that keeps a second running copy out.
  bool take_lock = true;
};

struct StoreStatus {
  std::string state;                    // "ready", "read_only" or "unavailable"
  std::optional<std::string> notice;    // "moved_aside", "newer_version", "in_use", "failed"
  std::optional<std::string> moved_to;  // where a damaged file was put
  std::optional<std::string> detail;    // SQLite's or the system's own words, for the log reader
};

// One message as the page saves it.
struct HistoryMessage {
  std::string role;  // "user", "assistant" or "system"
  std::string content;
  std::optional<std::string> query_id;
  std::string status = "done";  // "done", "stopped", "failed" or "partial"
  std::optional<std::uint64_t> input_tokens;
  std::optional<std::uint64_t> output_tokens;
  std::optional<double> cost;
  // The model that answered (assistant messages) and, for a local model, its speed.
  std::optional<std::string> model;
  std::optional<double> tokens_per_second;
  // The earlier versions of the turn this message begins (an edited prompt, a regenerated reply),
  // as the page keeps them: {"others": [[ConversationMessage…]…], "index": n}. The store keeps it
  // whole and does not look inside the messages it holds.
  std::optional<Json> versions;
};

// Where a conversation's prompts go: the back end ("relay", "claude", "ollama", "mlx"), its
// model, and the conversation's own system prompt. The page decides the names; the store only
// keeps them.
struct ChatSettings {
  std::string provider;
  std::optional<std::string> model;
  std::optional<std::string> system_prompt;
};

class HistoryStore {
 public:
  static HistoryStore open(StoreOptions options, std::int64_t now_ms);
  // A store with nowhere to live (no home folder): "unavailable", each call failing with why.
  static HistoryStore without_place(std::string reason);
  HistoryStore(HistoryStore&&) noexcept;
  HistoryStore& operator=(HistoryStore&&) noexcept;
  ~HistoryStore();

  StoreStatus status();

  // {"conversations": [ConversationSummary], "matching": n, "total": n}, newest first.
  std::expected<Json, std::string> list(std::optional<std::string> title_filter,
                                        std::uint32_t offset, std::uint32_t limit);
  // A ChatThread; fails when there is none of that id. With `tail`, the thread holds only its
  // last `tail` messages, and says where they start ("start") and how many there are in all
  // ("messageCount").
  std::expected<Json, std::string> open_conversation(std::string_view id,
                                                     std::optional<std::uint32_t> tail = {});
  // {"start", "messages", "messageCount"}: the `limit` messages just before position `before`
  // (the end when absent), in order, as ConversationMessage records; "start" is the position of
  // the first.
  std::expected<Json, std::string> read_messages(std::string_view id,
                                                 std::optional<std::uint32_t> before,
                                                 std::uint32_t limit);
  // {"id", "message_count"}: writes `messages` at positions `start`… in one transaction, and
  // `settings`, when given, in the same one (they replace the stored ones). Rows after the last
  // message written go with it (an edited turn can be shorter than the one it replaced); an empty
  // list removes nothing.
  std::expected<Json, std::string> save_messages(std::string_view id, std::uint32_t start,
                                                 std::span<const HistoryMessage> messages,
                                                 std::int64_t now_ms,
                                                 const std::optional<ChatSettings>& settings = {});
  std::expected<void, std::string> rename(std::string_view id, std::string_view title);
  // True when the conversation was there.
  std::expected<bool, std::string> remove(std::string_view id);
  // {"hits": [SearchHit]}, titles first, then messages, newest first.
  std::expected<Json, std::string> search(std::string_view query, std::uint32_t limit);
  // Every ChatThread, newest first.
  std::expected<Json, std::string> export_all();
  // {"imported", "skipped", "rejected"}, in one transaction.
  std::expected<Json, std::string> import_threads(const Json& threads, std::int64_t now_ms);

 private:
  struct State;  // store_state.hpp
  explicit HistoryStore(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace loomi::history

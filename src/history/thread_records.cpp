/*
 * Translates conversations between the store's structs and the page's JSON. Going out,
 * conversation_message_json() builds single messages and chat_thread_json() wraps a finished list
 * of them with the header; optional fields without a value are left out, not written as null.
 * Coming in, read_imported_thread() picks fields by type through small readers that give nothing
 * on a mismatch, then puts the assembled thread through the checks of text_rules. Both directions
 * spell the same keys, so a key renamed on one side must be renamed on the other.
 */
#include "history/thread_records.hpp"

#include <cmath>
#include <limits>

#include "history/text_rules.hpp"
#include "loomi/json/bounded_parse.hpp"
#include "loomi/text/utf8_text.hpp"

namespace loomi::history {

namespace {

// The pointer leads into object and holds only while object lives unchanged. A key whose value is
// null gives a pointer to that null, not nullptr, so callers still have to test the type.
const Json* field(const Json& object, std::string_view key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> string_field(const Json& object, std::string_view key) {
  const Json* value = field(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// Milliseconds as the page wrote them: usually whole, but any finite number in range reads.
std::optional<std::int64_t> time_field(const Json& object, std::string_view key) {
  const Json* value = field(object, key);
  if (value == nullptr || !value->is_number()) return std::nullopt;
  if (value->is_number_integer()) {
    // An unsigned value above the int64 maximum would not survive the conversion below, so it
    // counts as absent. Negative whole numbers are accepted.
    if (value->is_number_unsigned() &&
        value->get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return value->get<std::int64_t>();
  }
  const double number = value->get<double>();
  // 2^62: far beyond any real time, and safely inside int64 after rounding.
  if (!std::isfinite(number) || std::fabs(number) > 4.6e18) return std::nullopt;
  // Halves round away from zero: 1700000000000.5 becomes 1700000000001.
  return static_cast<std::int64_t>(std::llround(number));
}

// A finite number of at least zero, else nothing.
std::optional<double> amount_field(const Json& object, std::string_view key) {
  const Json* value = field(object, key);
  if (value == nullptr || !value->is_number()) return std::nullopt;
  const double number = value->get<double>();
  if (!std::isfinite(number) || number < 0) return std::nullopt;
  return number;
}

std::optional<std::uint64_t> count_field(const Json& object, std::string_view key) {
  const Json* value = field(object, key);
  // Stricter than amount_field(): a negative count such as -1 and a fractional form such as 12.0
  // both read as nothing, because neither is held as an unsigned integer.
  if (value == nullptr || !value->is_number_unsigned()) return std::nullopt;
  return value->get<std::uint64_t>();
}

std::optional<HistoryMessage> read_imported_message(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  auto content = string_field(entry, "content");
  if (!content) return std::nullopt;
  HistoryMessage message;
  auto role = string_field(entry, "role");
  // check_message() refuses an unknown role, and one refused message costs the whole thread in
  // texts_are_valid(), so a missing or unfamiliar role is replaced before that check.
  message.role = role && is_known_role(*role) ? std::move(*role) : std::string("system");
  message.content = std::move(*content);
  message.query_id = string_field(entry, "queryId");
  // Any other ending, or none, leaves status at the default of HistoryMessage. A "partial" message
  // is exported without an ending, so it comes back with that default.
  if (auto ending = string_field(entry, "ending"); ending && (*ending == "stopped" || *ending == "failed"))
    message.status = std::move(*ending);
  message.model = string_field(entry, "model");
  message.input_tokens = count_field(entry, "inputTokens");
  message.output_tokens = count_field(entry, "outputTokens");
  message.cost = amount_field(entry, "cost");
  message.tokens_per_second = amount_field(entry, "tokensPerSecond");
  // Versions that are not of the page's shape are left behind; the message itself is kept.
  if (const Json* versions = field(entry, "versions");
      versions != nullptr && check_versions(*versions)) {
    message.versions = *versions;
  }
  return message;
}

std::optional<ChatSettings> read_imported_settings(const Json& entry) {
  const Json* settings = field(entry, "settings");
  if (settings == nullptr || !settings->is_object()) return std::nullopt;
  auto provider = string_field(*settings, "provider");
  // Without a usable provider the settings are dropped whole, model and system prompt included.
  // Kept, they would fail check_settings() and take the thread with them.
  if (!provider || text::is_blank(*provider)) return std::nullopt;
  return ChatSettings{std::move(*provider), string_field(*settings, "model"),
                      string_field(*settings, "systemPrompt")};
}

// The readers above test types, not encoding, so the assembled thread is checked once more here.
// They drop a single field or message, but a failure here refuses the entire thread: one message
// with invalid UTF-8 among a hundred is enough.
bool texts_are_valid(const ImportedThread& thread) {
  if (thread.title && !check_text(*thread.title, "title")) return false;
  for (const auto& message : thread.messages) {
    if (!check_message(message)) return false;
  }
  return !thread.settings || check_settings(*thread.settings).has_value();
}

}  // namespace

Json conversation_message_json(const HistoryMessage& stored) {
  Json message = Json::object();
  message["role"] = stored.role;
  message["content"] = stored.content;
  if (stored.query_id) {
    message["queryId"] = *stored.query_id;
    // The page marks a streamed reply this way; a saved one has finished streaming.
    message["streaming"] = false;
  }
  if (stored.status == "stopped" || stored.status == "failed") message["ending"] = stored.status;
  if (stored.model) message["model"] = *stored.model;
  if (stored.input_tokens) message["inputTokens"] = *stored.input_tokens;
  if (stored.output_tokens) message["outputTokens"] = *stored.output_tokens;
  if (stored.cost) message["cost"] = *stored.cost;
  if (stored.tokens_per_second) message["tokensPerSecond"] = *stored.tokens_per_second;
  if (stored.versions) message["versions"] = *stored.versions;
  return message;
}

std::optional<Json> stored_versions(const std::optional<std::string>& column) {
  if (!column) return std::nullopt;
  // Each turn nested inside another adds four levels (versions, others, a tail, a message).
  constexpr std::size_t deepest = 256;
  // At four levels a turn, 256 leaves room for about 64 turns nested in one another. Text that
  // goes deeper, does not parse or breaks check_versions() gives nothing.
  auto parsed = json::parse_bounded(*column, deepest);
  if (!parsed || !check_versions(*parsed)) return std::nullopt;
  return std::move(*parsed);
}

// The tests ask whether a value is present, so a known total of 0 is still written. An empty
// object means that nothing is known, and chat_thread_json() relies on this to leave "totals" out.
Json totals_json(const ThreadTotals& totals) {
  Json answer = Json::object();
  if (totals.input_tokens) answer["inputTokens"] = *totals.input_tokens;
  if (totals.output_tokens) answer["outputTokens"] = *totals.output_tokens;
  if (totals.cost) answer["cost"] = *totals.cost;
  return answer;
}

// messages has to be an array, even if empty: it is placed in the thread unchecked, and
// read_imported_thread() refuses a thread whose "messages" is anything else.
Json chat_thread_json(const ThreadHeader& header, Json messages) {
  Json thread = Json::object();
  thread["id"] = header.id;
  thread["title"] = header.title;
  thread["messages"] = std::move(messages);
  thread["createdAt"] = header.created_at;
  thread["updatedAt"] = header.updated_at;
  if (header.settings) {
    Json settings = Json::object();
    settings["provider"] = header.settings->provider;
    if (header.settings->model) settings["model"] = *header.settings->model;
    if (header.settings->system_prompt) settings["systemPrompt"] = *header.settings->system_prompt;
    thread["settings"] = std::move(settings);
  }
  // Only when known, so a conversation without counts exports as it always did.
  if (Json totals = totals_json(header.totals); !totals.empty()) thread["totals"] = std::move(totals);
  return thread;
}

std::optional<ImportedThread> read_imported_thread(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  auto id = string_field(entry, "id");
  // The id has no fallback, unlike the title and the times: one of 129 bytes drops the entry
  // before any message is read.
  if (!id || !check_conversation_id(*id)) return std::nullopt;
  const Json* messages = field(entry, "messages");
  if (messages == nullptr || !messages->is_array()) return std::nullopt;

  ImportedThread thread;
  thread.id = std::move(*id);
  if (auto title = string_field(entry, "title"); title && !text::is_blank(*title))
    thread.title = std::move(title);
  for (const auto& item : *messages) {
    // Unreadable items are skipped and the others keep their order. A list with no readable item
    // still gives a thread, one without messages.
    if (auto message = read_imported_message(item)) thread.messages.push_back(std::move(*message));
  }
  thread.created_at = time_field(entry, "createdAt");
  thread.updated_at = time_field(entry, "updatedAt");
  thread.settings = read_imported_settings(entry);
  if (!texts_are_valid(thread)) return std::nullopt;
  return thread;
}

}  // namespace loomi::history

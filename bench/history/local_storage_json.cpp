/*
 * Walks the plan from its newest conversation to its oldest, turns each one into a thread record
 * and writes it straight to the file, so only one conversation is in memory at a time. The list's
 * brackets and commas are written by hand around the records for that reason.
 */
#include "local_storage_json.hpp"

#include <fstream>

#include "loomi/json/json.hpp"

namespace loomi::bench {
namespace {

// The title the page gave a thread: the first 60 characters of its first user message.
std::string title_of(const GeneratedConversation& conversation) {
  for (const auto& message : conversation.messages) {
    if (message.role != "user") continue;
    std::size_t end = 0;
    // Counts characters, not bytes: each pass takes a lead byte and the continuation bytes
    // (10xxxxxx) after it. "连接池" is three characters in nine bytes, and a cut never falls inside
    // one.
    for (int characters = 0; end < message.content.size() && characters < 60; ++characters) {
      do ++end;
      while (end < message.content.size() && (static_cast<unsigned char>(message.content[end]) & 0xC0) == 0x80);
    }
    return message.content.substr(0, end);
  }
  return "New Chat";
}

Json thread_of(const GeneratedConversation& conversation) {
  Json messages = Json::array();
  for (const auto& message : conversation.messages) {
    Json entry = {{"role", message.role}, {"content", message.content}};
    // In generated conversations only the replies have a query id, so prompts get neither field.
    if (message.query_id) {
      entry["queryId"] = *message.query_id;
      entry["streaming"] = false;
    }
    messages.push_back(std::move(entry));
  }
  return {{"id", conversation.id},
          {"title", title_of(conversation)},
          {"messages", std::move(messages)},
          {"createdAt", conversation.updated_at},
          {"updatedAt", conversation.updated_at}};
}

}  // namespace

std::expected<std::size_t, std::string> write_local_storage_json(const HistoryPlan& plan,
                                                                 const std::filesystem::path& file, std::size_t bytes) {
  std::ofstream out(file, std::ios::binary);
  if (!out) return std::unexpected("cannot write " + file.string());
  // Starts at 1 for the opening bracket. The size is checked before each record, so the last one
  // may run past the limit, and a limit of 1 gives an empty list.
  std::size_t written = 1;
  std::size_t threads = 0;
  out << '[';
  for (auto index = plan.conversations().size(); index-- > 0 && written < bytes;) {
    const std::string text = to_json_text(thread_of(plan.generate(index)));
    if (threads > 0) out << ',';
    out << text;
    written += text.size() + (threads > 0 ? 1 : 0);
    ++threads;
  }
  out << ']';
  if (!out.flush()) return std::unexpected("cannot write " + file.string());
  return threads;
}

}  // namespace loomi::bench

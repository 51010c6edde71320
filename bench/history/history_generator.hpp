#pragma once

// A seeded, realistic history: many conversations of alternating prompts and code-heavy replies,
// most of them short, a few long, one of exactly `long_conversation_messages`. Any conversation
// can be made on its own from the plan, so the store can be filled oldest first and the old
// local-storage list newest first from the same texts.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "history/history_store.hpp"

namespace loomi::bench {

struct HistoryShape {
  std::uint64_t seed = 20240611;
  std::size_t conversations = 10'000;
  std::size_t messages = 200'000;
  std::size_t long_conversation_messages = 500;

  // What a cached file is named after: a different shape is a different file.
  std::string key() const;
};

struct PlannedConversation {
  std::size_t messages;
  std::int64_t updated_at;  // ms since the epoch
};

struct GeneratedConversation {
  std::string id;  // thread-<ms>-<base36>, as the page makes them
  std::int64_t updated_at;
  std::vector<history::HistoryMessage> messages;
};

class HistoryPlan {
 public:
  // Fails when the shape cannot hold its long conversation and a prompt and reply in every other.
  static std::expected<HistoryPlan, std::string> make(HistoryShape shape);

  const HistoryShape& shape() const { return shape_; }
  // Oldest first.
  const std::vector<PlannedConversation>& conversations() const { return conversations_; }
  std::size_t long_conversation() const { return long_conversation_; }
  GeneratedConversation generate(std::size_t index) const;

 private:
  explicit HistoryPlan(HistoryShape shape) : shape_(shape) {}
  HistoryShape shape_;
  std::vector<PlannedConversation> conversations_;
  std::size_t long_conversation_ = 0;
};

}  // namespace loomi::bench

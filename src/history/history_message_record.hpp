#pragma once

// Reading the page's HistoryMessage record, the list `history_save_messages` is handed:
// "role" and "content" required, "queryId", "status", "inputTokens", "outputTokens", "cost",
// "model", "tokensPerSecond" and "versions" optional (absent and null alike). Whether role and status are ones the history knows is the
// command's check, not the reader's.

#include "history/history_store.hpp"
#include "loomi/json/decode.hpp"

namespace loomi::json {

template <>
struct Decoder<history::HistoryMessage> {
  static constexpr std::string_view contract_name = "HistoryMessage";
  static Decoded<history::HistoryMessage> decode(const Json& value);
};

}  // namespace loomi::json

#pragma once

// Reading the page's ChatSettings record, which `history_save_messages` may be handed:
// "provider" required, "model" and "systemPrompt" optional (absent and null alike).

#include "history/history_store.hpp"
#include "loomi/json/decode.hpp"

namespace loomi::json {

template <>
struct Decoder<history::ChatSettings> {
  static constexpr std::string_view contract_name = "ChatSettings";
  static Decoded<history::ChatSettings> decode(const Json& value);
};

}  // namespace loomi::json

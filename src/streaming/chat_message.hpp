#pragma once

// One earlier turn of a conversation, as the page sends it with a prompt and as every back end
// writes it into its request: {"role", "content"}, both required.

#include <string>

#include "loomi/json/decode.hpp"
#include "loomi/json/json.hpp"

namespace loomi::streaming {

struct ChatMessage {
  std::string role;
  std::string content;
  bool operator==(const ChatMessage&) const = default;
};

// {"role", "content"}, in that order.
Json to_json(const ChatMessage& message);

}  // namespace loomi::streaming

namespace loomi::json {

template <>
struct Decoder<streaming::ChatMessage> {
  static constexpr std::string_view contract_name = "ChatMessage";
  static Decoded<streaming::ChatMessage> decode(const Json& value);
};

}  // namespace loomi::json

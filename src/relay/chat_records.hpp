#pragma once

// The relay's chat records: what /v2/chat is sent and what it answers. Each has one writer or
// reader; optional values are left out of the request and read as absent from the reply when
// missing or null. Unknown reply keys are ignored.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "loomi/json/decode.hpp"
#include "loomi/json/json.hpp"
#include "streaming/chat_message.hpp"

namespace loomi::relay {

// The conversation record every back end shares.
using streaming::ChatMessage;

struct ChatRequest {
  std::vector<ChatMessage> messages;
  std::optional<std::string> system;
  std::optional<std::uint32_t> max_tokens;
  std::optional<bool> thinking;
};

// The relay's token counts (not the Messages API's record of the same name).
struct UsageInfo {
  std::optional<std::uint64_t> input_tokens;
  std::optional<std::uint64_t> output_tokens;
};

struct ChatResponse {
  std::optional<bool> success;
  std::optional<std::string> response;
  std::optional<std::string> thinking;
  std::optional<std::string> model;
  std::optional<std::string> provider;
  std::optional<UsageInfo> usage;
  std::optional<double> api_cost;
  std::optional<double> remaining_credits;
  std::optional<std::string> error;
  std::optional<std::uint64_t> duration_ms;
};

Json to_json(const ChatRequest& request);

// Reads a reply body already parsed as JSON; the failure says which key was wrong.
json::Decoded<ChatResponse> read_chat_response(const Json& value);

}  // namespace loomi::relay

namespace loomi::json {

template <>
struct Decoder<relay::UsageInfo> {
  static Decoded<relay::UsageInfo> decode(const Json& value);
};

}  // namespace loomi::json

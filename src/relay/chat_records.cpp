/*
 * Turns a chat request into JSON and a chat reply back into a record. Both readers first require a
 * JSON object, then read its keys in order and stop at the first one that fails. That key's
 * failure text becomes the error, and the partly filled record is discarded.
 */
#include "relay/chat_records.hpp"

namespace loomi::relay {

using json::read_into;

Json to_json(const ChatRequest& request) {
  Json object = Json::object();
  // Starting from an array makes an empty conversation go out as [], where a default Json would be
  // null.
  Json messages = Json::array();
  for (const auto& message : request.messages) messages.push_back(to_json(message));
  object["messages"] = std::move(messages);
  if (request.system) object["system"] = *request.system;
  if (request.max_tokens) object["max_tokens"] = *request.max_tokens;
  if (request.thinking) object["thinking"] = *request.thinking;
  return object;
}

json::Decoded<ChatResponse> read_chat_response(const Json& value) {
  if (auto object = json::expect_object(value); !object) return std::unexpected(object.error());
  ChatResponse reply;
  std::string failure;
  // The && chain leaves the remaining keys unread after a failure, so failure holds the text of
  // the first wrong key.
  const bool read = read_into(value, "success", reply.success, failure) &&
                    read_into(value, "response", reply.response, failure) &&
                    read_into(value, "thinking", reply.thinking, failure) &&
                    read_into(value, "model", reply.model, failure) &&
                    read_into(value, "provider", reply.provider, failure) &&
                    read_into(value, "usage", reply.usage, failure) &&
                    read_into(value, "api_cost", reply.api_cost, failure) &&
                    read_into(value, "remaining_credits", reply.remaining_credits, failure) &&
                    read_into(value, "error", reply.error, failure) &&
                    read_into(value, "duration_ms", reply.duration_ms, failure);
  if (!read) return std::unexpected(std::move(failure));
  return reply;
}

}  // namespace loomi::relay

namespace loomi::json {

Decoded<relay::UsageInfo> Decoder<relay::UsageInfo>::decode(const Json& value) {
  // A usage value that is not an object is an error here, not a record without counts.
  if (auto object = expect_object(value); !object) return std::unexpected(object.error());
  relay::UsageInfo usage;
  std::string failure;
  if (!read_into(value, "input_tokens", usage.input_tokens, failure) ||
      !read_into(value, "output_tokens", usage.output_tokens, failure)) {
    return std::unexpected(std::move(failure));
  }
  return usage;
}

}  // namespace loomi::json

/*
 * Writes a chat message as a JSON object and reads one back, giving the first failure's reason
 * instead of a partly filled message.
 */
#include "streaming/chat_message.hpp"

namespace loomi::streaming {

Json to_json(const ChatMessage& message) {
  Json object = Json::object();
  object["role"] = message.role;
  object["content"] = message.content;
  return object;
}

}  // namespace loomi::streaming

namespace loomi::json {

Decoded<streaming::ChatMessage> Decoder<streaming::ChatMessage>::decode(const Json& value) {
  if (auto object = expect_object(value); !object) return std::unexpected(object.error());
  streaming::ChatMessage message;
  std::string failure;
  // The second read is skipped once the first fails, so an object lacking both keys reports only
  // "role".
  if (!read_into(value, "role", message.role, failure) ||
      !read_into(value, "content", message.content, failure)) {
    return std::unexpected(std::move(failure));
  }
  return message;
}

}  // namespace loomi::json

/*
 * Turns a parsed JSON body into a ChatRequest, or into the text of the first problem found. The
 * messages are read strictly, so one bad entry refuses the whole request, while a system prompt or
 * token limit of the wrong type is dropped without an error.
 */
#include "chat_request.hpp"

namespace standin {

namespace {

std::optional<std::string> string_field(const loomi::Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::expected<ChatRequest, std::string> read_chat_request(const loomi::Json& body) {
  if (!body.is_object()) return std::unexpected("Request body is not a JSON object");
  const auto messages = body.find("messages");
  if (messages == body.end() || !messages->is_array() || messages->empty()) {
    return std::unexpected("\"messages\" must be a non-empty list");
  }
  ChatRequest request;
  request.messages.reserve(messages->size());
  for (const auto& message : *messages) {
    auto role = message.is_object() ? string_field(message, "role") : std::nullopt;
    auto content = message.is_object() ? string_field(message, "content") : std::nullopt;
    if (!role || !content) return std::unexpected("Every message needs a \"role\" and a \"content\" string");
    request.messages.push_back(ChatMessage{std::move(*role), std::move(*content)});
  }
  request.system = string_field(body, "system");
  // Only an unsigned integer counts: -1, 2.5 or "100" leaves max_tokens empty, which later means
  // that no limit is sent on.
  if (const auto limit = body.find("max_tokens"); limit != body.end() && limit->is_number_unsigned()) {
    request.max_tokens = limit->get<std::uint64_t>();
  }
  return request;
}

}  // namespace standin

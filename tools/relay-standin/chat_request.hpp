#pragma once

// The part of a chat request the stand-in uses: the messages' roles and contents, the system
// prompt and the output-token limit. Everything else in the body is dropped here, so that no
// key a caller invents travels on to Ollama or back into a reply.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "loomi/json/json.hpp"

namespace standin {

struct ChatMessage {
  std::string role;
  std::string content;
};

struct ChatRequest {
  std::vector<ChatMessage> messages;      // never empty
  std::optional<std::string> system;      // a "system" that is not a string is ignored
  std::optional<std::uint64_t> max_tokens;
};

// The request of a parsed body, or the message of a 400 answer.
std::expected<ChatRequest, std::string> read_chat_request(const loomi::Json& body);

}  // namespace standin

#pragma once

// One chat with a local model server: which server, where, and what it is sent. Both servers take
// the same body, {"model", "messages", "stream": true}: the system prompt first as a "system"
// message when given (and not empty), then the conversation, then the prompt as the last "user"
// message. Ollama is asked on /api/chat, an MLX-LM server on /v1/chat/completions.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "loomi/json/json.hpp"
#include "loomi/net/request.hpp"
#include "streaming/chat_message.hpp"

namespace loomi::runtimes::local_chat {

enum class LocalServer { ollama, mlx };

// "ollama" (also when not given) or "mlx"; anything else is refused with a readable reason.
std::expected<LocalServer, std::string> local_server_named(const std::optional<std::string>& name);

struct LocalChatParams {
  std::string model;
  std::string prompt;
  std::optional<std::vector<streaming::ChatMessage>> conversation;
  std::optional<std::string> system_prompt;
  std::optional<std::string> base_url;
  LocalServer server = LocalServer::ollama;
};

Json chat_body(const LocalChatParams& params);

// The POST to the server's chat path, the base URL chosen as for the server's other commands;
// `total_limit` bounds the whole exchange.
net::Request chat_request(const LocalChatParams& params, std::chrono::milliseconds total_limit);

}  // namespace loomi::runtimes::local_chat

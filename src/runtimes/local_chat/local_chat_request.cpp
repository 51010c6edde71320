/*
 * Turns the parameters of one chat into the HTTP request for the chosen server. local_server_named
 * maps the caller's text to a LocalServer; chat_request later picks the base URL and the path by
 * that value and serialises the body from chat_body, which does not depend on the server.
 */
#include "runtimes/local_chat/local_chat_request.hpp"

#include "runtimes/local_server_http.hpp"
#include "runtimes/mlx/mlx_client.hpp"
#include "runtimes/ollama/ollama_client.hpp"

namespace loomi::runtimes::local_chat {

// Only an absent name means the default: an empty string or "Ollama" with a capital is refused.
std::expected<LocalServer, std::string> local_server_named(const std::optional<std::string>& name) {
  if (!name || *name == "ollama") return LocalServer::ollama;
  if (*name == "mlx") return LocalServer::mlx;
  return std::unexpected(std::string(R"(Unknown local server; use "ollama" or "mlx")"));
}

Json chat_body(const LocalChatParams& params) {
  Json messages = Json::array();
  if (params.system_prompt && !params.system_prompt->empty()) {
    messages.push_back(to_json(streaming::ChatMessage{.role = "system", .content = *params.system_prompt}));
  }
  if (params.conversation) {
    for (const auto& turn : *params.conversation) messages.push_back(to_json(turn));
  }
  // Added even when the conversation already ends with a user turn; a caller that put the prompt
  // there too would send it twice.
  messages.push_back(to_json(streaming::ChatMessage{.role = "user", .content = params.prompt}));
  Json body = Json::object();
  body["model"] = params.model;
  body["messages"] = std::move(messages);
  body["stream"] = true;
  return body;
}

net::Request chat_request(const LocalChatParams& params, std::chrono::milliseconds total_limit) {
  const bool ollama = params.server == LocalServer::ollama;
  const std::string base =
      local_base_url(params.base_url, ollama ? ollama::default_base_url : mlx::default_base_url);
  net::Request request;
  request.method = "POST";
  request.url = base + (ollama ? "/api/chat" : "/v1/chat/completions");
  request.headers = {{"Content-Type", "application/json"}};
  request.body = to_json_text(chat_body(params));
  request.timeout = total_limit;
  return request;
}

}  // namespace loomi::runtimes::local_chat

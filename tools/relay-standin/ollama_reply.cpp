#include "ollama_reply.hpp"

#include <loomi/net/client.hpp>

namespace standin {

namespace {

using nlohmann::json;

// One request with a body read in full; nothing when there is no 200 with JSON.
boost::asio::awaitable<std::optional<json>> exchange(loomi::net::Client& client, loomi::net::Request request) {
  auto sent = co_await client.send(std::move(request));
  if (!sent || sent->status() != 200) co_return std::nullopt;
  auto body = co_await sent->read_all();
  if (!body) co_return std::nullopt;
  json value = json::parse(*body, nullptr, false);
  if (value.is_discarded() || !value.is_object()) co_return std::nullopt;
  co_return value;
}

std::optional<std::uint64_t> count_of(const json& reply, const char* key) {
  const auto it = reply.find(key);
  if (it == reply.end() || !it->is_number_unsigned()) return std::nullopt;
  return it->get<std::uint64_t>();
}

}  // namespace

boost::asio::awaitable<std::optional<ModelReply>> ollama_reply(
    boost::asio::any_io_executor executor, std::optional<std::string> model, json messages,
    std::optional<std::string> system, std::optional<std::uint64_t> max_tokens) {
  loomi::net::ClientOptions options;
  options.total_timeout = std::chrono::seconds(110);  // inside the application's 120 s
  options.user_agent = "quorvex-relay-standin";
  loomi::net::Client client(executor, options);

  // A quick look first, so that a machine without Ollama gets its demonstration reply at once.
  loomi::net::Request tags;
  tags.url = std::string(ollama_base_url) + "/api/tags";
  tags.timeout = std::chrono::milliseconds(1500);
  auto listed = co_await exchange(client, std::move(tags));
  if (!listed) co_return std::nullopt;
  if (!model) {
    const auto models = listed->find("models");
    if (models == listed->end() || !models->is_array() || models->empty() ||
        !(*models)[0].contains("name") || !(*models)[0]["name"].is_string()) {
      co_return std::nullopt;
    }
    model = (*models)[0]["name"].get<std::string>();
  }

  json chat_messages = json::array();
  if (system) chat_messages.push_back({{"role", "system"}, {"content", *system}});
  for (const auto& message : messages) chat_messages.push_back(message);
  json body = {{"model", *model}, {"messages", std::move(chat_messages)}, {"stream", false}};
  if (max_tokens) body["options"] = {{"num_predict", *max_tokens}};

  loomi::net::Request chat;
  chat.method = "POST";
  chat.url = std::string(ollama_base_url) + "/api/chat";
  chat.headers.push_back({"Content-Type", "application/json"});
  chat.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
  auto answered = co_await exchange(client, std::move(chat));
  if (!answered) co_return std::nullopt;
  const auto message = answered->find("message");
  if (message == answered->end() || !message->is_object() || !message->contains("content") ||
      !(*message)["content"].is_string()) {
    co_return std::nullopt;
  }
  ModelReply reply{(*message)["content"].get<std::string>(), *model, count_of(*answered, "prompt_eval_count"),
                   count_of(*answered, "eval_count")};
  co_return reply;
}

}  // namespace standin

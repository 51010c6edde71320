/*
 * Gets one chat reply from Ollama with two requests through one client: first the list of
 * installed models, then the chat itself. Both go through the same helper, which turns a failed
 * send, a status other than 200, an unreadable body and a body that is not a JSON object into the
 * same empty result. The later checks on the reply do likewise, so the caller gets either a text
 * with its model name or nothing, without a reason.
 */
#include "ollama_reply.hpp"

#include <loomi/json/bounded_parse.hpp>
#include <loomi/net/client.hpp>

namespace standin {

namespace {

using loomi::Json;

// One request with a body read in full; nothing when there is no 200 with a JSON object.
boost::asio::awaitable<std::optional<Json>> exchange(loomi::net::Client& client, loomi::net::Request request) {
  auto sent = co_await client.send(std::move(request));
  if (!sent || sent->status() != 200) co_return std::nullopt;
  auto body = co_await sent->read_all();
  if (!body) co_return std::nullopt;
  auto value = loomi::json::parse_bounded(*body);
  if (!value || !value->is_object()) co_return std::nullopt;
  co_return std::move(*value);
}

// The counts are extras: a missing or non-integer one leaves its field empty and does not discard
// the reply's text.
std::optional<std::uint64_t> count_of(const Json& reply, const char* key) {
  const auto it = reply.find(key);
  if (it == reply.end() || !it->is_number_unsigned()) return std::nullopt;
  return it->get<std::uint64_t>();
}

// Takes the first entry in the order Ollama lists them. An empty list, as on a machine with no
// model installed, gives nothing.
std::optional<std::string> first_model_name(const Json& listed) {
  const auto models = listed.find("models");
  if (models == listed.end() || !models->is_array() || models->empty() || !models->front().is_object()) {
    return std::nullopt;
  }
  const auto name = models->front().find("name");
  if (name == models->front().end() || !name->is_string()) return std::nullopt;
  return name->get<std::string>();
}

Json role_and_content(const std::string& role, const std::string& content) {
  Json message = Json::object();
  message["role"] = role;
  message["content"] = content;
  return message;
}

// The body of Ollama's /api/chat, built from the fields used and nothing else of the relay request.
std::string ollama_chat_body(const std::string& model, const ChatRequest& request) {
  Json messages = Json::array();
  // The relay request holds the system prompt in a field of its own; here it becomes the first
  // message, ahead of the conversation.
  if (request.system) messages.push_back(role_and_content("system", *request.system));
  for (const auto& message : request.messages) messages.push_back(role_and_content(message.role, message.content));
  Json body = Json::object();
  body["model"] = model;
  body["messages"] = std::move(messages);
  // By default Ollama streams a chat answer as a series of JSON objects; the exchange above parses
  // the body as a single one, so streaming must be off.
  body["stream"] = false;
  if (request.max_tokens) {
    Json options = Json::object();
    options["num_predict"] = *request.max_tokens;
    body["options"] = std::move(options);
  }
  return loomi::to_json_text(body);
}

}  // namespace

boost::asio::awaitable<std::optional<ModelReply>> ollama_reply(boost::asio::any_io_executor executor,
                                                               std::string base_url,
                                                               std::optional<std::string> model,
                                                               ChatRequest request) {
  loomi::net::ClientOptions options;
  options.total_timeout = std::chrono::seconds(110);  // inside the application's 120 s
  options.user_agent = "quorvex-relay-standin";
  loomi::net::Client client(executor, options);

  // A quick look first, so that a machine without Ollama gets its demonstration reply at once.
  loomi::net::Request tags;
  tags.url = base_url + "/api/tags";
  // The short limit is on this probe alone. The chat request below sets none of its own, as a
  // model may need far longer to answer.
  tags.timeout = std::chrono::milliseconds(1500);
  auto listed = co_await exchange(client, std::move(tags));
  if (!listed) co_return std::nullopt;
  // A model named by the caller is used without looking for it in the list; if Ollama refuses it,
  // the chat gets no 200 and the result is nothing.
  if (!model) model = first_model_name(*listed);
  if (!model) co_return std::nullopt;

  loomi::net::Request chat;
  chat.method = "POST";
  chat.url = base_url + "/api/chat";
  chat.headers.push_back({"Content-Type", "application/json"});
  chat.body = ollama_chat_body(*model, request);
  auto answered = co_await exchange(client, std::move(chat));
  if (!answered) co_return std::nullopt;
  const auto message = answered->find("message");
  if (message == answered->end() || !message->is_object()) co_return std::nullopt;
  const auto content = message->find("content");
  if (content == message->end() || !content->is_string()) co_return std::nullopt;
  ModelReply reply{content->get<std::string>(), *model, count_of(*answered, "prompt_eval_count"),
                   count_of(*answered, "eval_count")};
  co_return reply;
}

}  // namespace standin

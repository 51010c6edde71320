/*
 * Takes a relay request through to its reply. The entry point checks path, method, forced status
 * and key in that order, answers key validation and the concierge itself, and hands the rest to
 * the chat coroutine. That one parses the body and uses the first source that yields a reply:
 * scripted, Ollama, then demonstration. Credits and the position in the scripted replies live in
 * the RelayRoutes object, so they carry over from one request to the next. Refused requests get an
 * error status, while running out of credits is a 200 with "success" false.
 */
#include "relay_routes.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <loomi/json/bounded_parse.hpp>

#include "chat_request.hpp"
#include "concierge.hpp"
#include "demo_reply.hpp"
#include "ollama_reply.hpp"

namespace standin {

namespace {

using loomi::Json;

RouteReply json_reply(int status, const Json& value) { return RouteReply{status, loomi::to_json_text(value)}; }

bool is_key_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The key check every relay path makes; nothing when the key is acceptable.
std::optional<RouteReply> key_problem(const RouteRequest& request) {
  if (!request.api_key) return error_reply(401, "Missing X-Api-Key header");
  if (!has_key_shape(*request.api_key)) return error_reply(401, "Invalid API key");
  return std::nullopt;
}

std::string path_of(const std::string& target) { return target.substr(0, target.find('?')); }

// A request body as a JSON object, or the 400 answer. Nesting is capped before anything is built,
// since every later walk, copy or free of a value recurses once per level.
std::expected<Json, RouteReply> body_object(const std::string& body) {
  if (!loomi::json::nesting_within(body)) {
    return std::unexpected(error_reply(
        400, "Request body is nested deeper than " + std::to_string(loomi::json::max_nesting_depth) + " levels"));
  }
  auto parsed = loomi::json::parse_bounded(body);
  if (!parsed || !parsed->is_object()) return std::unexpected(error_reply(400, "Request body is not a JSON object"));
  return std::move(*parsed);
}

const char* not_json_body = "<html><body>502 Bad Gateway (stand-in: not JSON)</body></html>";

}  // namespace

RouteReply error_reply(int status, std::string message) {
  Json body = Json::object();
  body["error"] = std::move(message);
  return json_reply(status, body);
}

// Only the shape is judged, with no list of issued keys. Once a prefix matches, the rest of the
// key decides and the other prefix is not tried; seven characters after the prefix are too few.
bool has_key_shape(std::string_view key) {
  for (std::string_view prefix : {live_key_prefix, product_key_prefix}) {
    if (!key.starts_with(prefix)) continue;
    const std::string_view rest = key.substr(prefix.size());
    return rest.size() >= 8 && std::ranges::all_of(rest, is_key_character);
  }
  return false;
}

boost::asio::awaitable<RouteReply> RelayRoutes::handle(RouteRequest request) {
  const std::string path = path_of(request.target);
  // A browser sends its pre-flight without the key header and needs a success before it sends the
  // real request, so this comes before the delay and all the checks.
  if (request.method == "OPTIONS") co_return RouteReply{204, "", ""};
  if (options_.delay.count() > 0) {
    // Awaiting a timer suspends only this coroutine, so other work on the executor goes on during
    // the delay.
    boost::asio::steady_timer timer(executor_, options_.delay);
    co_await timer.async_wait(boost::asio::use_awaitable);
  }

  const bool known = path == std::string(base_path) + "/v2/chat" ||
                     path == std::string(base_path) + "/v2/validate-key" ||
                     path == std::string(base_path) + "/v2/setup-concierge";
  // The path is judged before the method, so a GET on an unknown path is a 404 and not a 405.
  if (!known) co_return error_reply(404, "No such path: " + path);
  if (request.method != "POST") co_return error_reply(405, "Use POST");
  // The forced status comes before the key check, so a POST to a known path gets it even without a
  // key.
  if (options_.fixed_status) {
    co_return error_reply(*options_.fixed_status,
                          "Stand-in told to answer with status " + std::to_string(*options_.fixed_status));
  }
  if (auto problem = key_problem(request)) co_return *problem;

  if (path.ends_with("/v2/validate-key")) {
    Json body = Json::object();
    body["valid"] = true;
    body["remaining_credits"] = remaining_credits_;
    co_return json_reply(200, body);
  }
  // Placed after key validation, so a key can still be validated while chat and concierge answers
  // are not JSON.
  if (options_.invalid_json) co_return RouteReply{200, not_json_body, "text/html; charset=utf-8"};
  if (path.ends_with("/v2/setup-concierge")) {
    const auto fields = body_object(request.body);
    if (!fields) co_return fields.error();
    co_return json_reply(200, concierge_steps(*fields));
  }
  co_return co_await chat(request);
}

// The reference points at the request held in the frame of handle, which awaits this coroutine, so
// it stays valid across the suspension for Ollama.
boost::asio::awaitable<RouteReply> RelayRoutes::chat(const RouteRequest& request) {
  const auto started = std::chrono::steady_clock::now();
  const auto body = body_object(request.body);
  if (!body) co_return body.error();
  auto decoded = read_chat_request(*body);
  if (!decoded) co_return error_reply(400, decoded.error());
  ChatRequest chat_request = std::move(*decoded);

  // The body has been checked by now, so a malformed one still gets its 400; no credit is taken
  // and no scripted reply is used up.
  if (options_.empty_response_error) {
    Json reply = Json::object();
    reply["success"] = false;
    reply["response"] = "";
    reply["error"] = *options_.empty_response_error;
    co_return json_reply(200, reply);
  }
  // Starting from 100 at 0.25 a chat, 400 chats in a row succeed and the next is refused. Both
  // numbers are exact in binary, so the repeated subtraction reaches exactly 0.
  if (remaining_credits_ < cost_per_chat) {
    Json reply = Json::object();
    reply["success"] = false;
    reply["response"] = "";
    reply["error"] = "Out of credits";
    reply["remaining_credits"] = remaining_credits_;
    co_return json_reply(200, reply);
  }

  std::optional<ModelReply> answer;
  std::string provider = "ollama";
  if (scripted_replies_given_ < options_.scripted_replies.size()) {
    provider = "scripted";
    // The position moves on as the text is taken, with no suspension since the test above, so each
    // scripted reply is given once, in list order.
    std::string text = options_.scripted_replies[scripted_replies_given_++];
    const std::uint64_t output_tokens = estimate_tokens(text);
    answer = ModelReply{std::move(text), "quorvex-standin-scripted", estimate_tokens(chat_request.messages.back().content),
                        output_tokens};
  }
  if (!answer && options_.use_ollama) {
    // A copy is sent, because the demonstration branch still needs the request when Ollama gives
    // nothing.
    ChatRequest sent_on = chat_request;
    answer = co_await ollama_reply(executor_, options_.ollama_url, options_.model, std::move(sent_on));
  }
  if (!answer) {
    provider = "demo";
    const auto& messages = chat_request.messages;
    // The subtraction cannot wrap and back() is valid, since read_chat_request refuses an empty
    // list.
    DemoInput input{messages.back().content, messages.size() - 1, chat_request.system.has_value()};
    const std::string once = demo_reply(input);
    std::string text = once;
    // The text already holds one copy, so counting starts at 1: a reply_repeat of 3 adds two more,
    // while 0 or 1 leaves a single one.
    for (unsigned copy = 1; copy < options_.reply_repeat; ++copy) text += "\n\n" + once;
    std::uint64_t input_tokens = chat_request.system ? estimate_tokens(*chat_request.system) : 0;
    for (const auto& message : messages) input_tokens += estimate_tokens(message.content);
    const std::uint64_t output_tokens = estimate_tokens(text);
    answer = ModelReply{std::move(text), "quorvex-standin-demo", input_tokens, output_tokens};
  }

  // Credits are taken only once a reply exists, so the early returns above cost nothing; the price
  // is the same for each source.
  remaining_credits_ -= cost_per_chat;
  Json reply = Json::object();
  reply["success"] = true;
  reply["response"] = answer->text;
  reply["model"] = answer->model;
  reply["provider"] = provider;
  Json usage = Json::object();
  // Ollama's reply may lack a count, which is then reported as 0.
  usage["input_tokens"] = answer->input_tokens.value_or(0);
  usage["output_tokens"] = answer->output_tokens.value_or(0);
  reply["usage"] = std::move(usage);
  reply["api_cost"] = cost_per_chat;
  reply["remaining_credits"] = remaining_credits_;
  // Measured from the start of this coroutine, so the configured delay, spent earlier in handle,
  // is not included.
  reply["duration_ms"] = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
  co_return json_reply(200, reply);
}

}  // namespace standin

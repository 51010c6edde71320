/*
 * Implements the relay's commands and plays a finished chat reply to the page as if it were
 * streamed. The registered handlers turn a CommandContext into a RelayContext and pass it to the
 * run_ functions, which do the work. A query emits its start chunk, waits for the whole reply,
 * then replay emits the text pieces, the stop chunk and the complete chunk in that order and
 * returns the result as JSON. The chunks of one query share its query_id.
 */
#include "relay/relay_commands.hpp"

#include <chrono>

#include "logging/logging.hpp"
#include "loomi/text/ascii.hpp"
#include "loomi/text/utf8_text.hpp"
#include "relay/quorvex_client.hpp"
#include "streaming/stream_chunk.hpp"

// g++ 12 at -O2 inlines Asio's coroutine-frame allocator into the query coroutine and then
// wrongly reports its matching deallocation as mismatched.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace loomi::relay {

namespace {

// Keeps the key in the result with a null value when there is nothing to report, unlike the
// request writer, which leaves such keys out.
template <class T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

const auto& log() {
  // Looked up on the first call and kept, so later calls return the same logger.
  static const auto logger = logging::logger("quorvex_loomi::relay");
  return logger;
}

// The one real clock the commands share; it holds no state.
platform::Clock& steady_clock() {
  // Static, so that a reference to it stays valid however long a command's coroutine is suspended.
  static platform::SteadyClock clock;
  return clock;
}

// The base URLs are worked out anew for each command instead of being kept from an earlier one.
RelayContext relay_context(const app::CommandContext& context) {
  return RelayContext{context.events, context.executor, steady_clock(),
                      relay_base_urls(context.environment)};
}

// The relay answers in one piece; the page gets it as a stream of small timed pieces, then
// the token counts and the closing chunk.
boost::asio::awaitable<app::CommandOutcome> replay(RelayContext context, std::string query_id,
                                                   ChatResponse reply, platform::Clock::TimePoint started) {
  const std::string text = reply.response.value_or("");
  // An error counts only when no text came with it; a reply with both is replayed as a normal
  // answer, and the success flag is not consulted. A reply with neither passes too and gives no
  // text pieces, just the stop and complete chunks.
  if (text.empty() && reply.error) {
    // The error goes out twice: as a chunk for whoever follows the stream, and as the outcome of
    // the command itself.
    streaming::emit_stream_chunk(context.events, streaming::chunk::error(query_id, *reply.error));
    co_return std::unexpected(*reply.error);
  }

  // A named list; see the coroutine habit in docs/architecture.md.
  auto pieces = loomi::text::split_into_pieces(text, replay_piece_characters);
  // Each piece is moved into its chunk; text stays whole because the complete chunk and the result
  // still need it.
  for (auto& piece : pieces) {
    streaming::emit_stream_chunk(context.events, streaming::chunk::text_delta(query_id, std::move(piece)));
    // A pause follows each piece, the last one included, so a reply in 10 pieces adds ten times
    // replay_pause to the time logged below.
    co_await context.clock.sleep(replay_pause);
  }

  // Counts the relay left out become 0, so a 0 in the chunks or the result can also mean that the
  // count is unknown.
  const UsageInfo usage = reply.usage.value_or(UsageInfo{});
  const std::uint64_t input_tokens = usage.input_tokens.value_or(0);
  const std::uint64_t output_tokens = usage.output_tokens.value_or(0);
  streaming::emit_stream_chunk(context.events,
                            streaming::chunk::message_stop(query_id, input_tokens, output_tokens));

  // Sent after the stop chunk with the full text and the model named by the relay, which the start
  // chunk could not know.
  streaming::StreamChunk complete{.event_type = "stream_complete",
                               .query_id = query_id,
                               .text = text,
                               .model = reply.model,
                               .input_tokens = input_tokens,
                               .output_tokens = output_tokens};
  streaming::emit_stream_chunk(context.events, complete);
  // One line per chat for whoever reads the log: which query and how long, never key or prompt.
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(context.clock.now() - started);
  log()->info("relay chat {} complete in {} ms", query_id, took.count());

  // duration_ms is the relay's own figure, absent if it sent none; the time measured here goes
  // only to the log.
  const QuorvexQueryResult result{.query_id = query_id,
                                  .response = text,
                                  .model = reply.model,
                                  .provider = reply.provider,
                                  .input_tokens = input_tokens,
                                  .output_tokens = output_tokens,
                                  .api_cost = reply.api_cost,
                                  .remaining_credits = reply.remaining_credits,
                                  .duration_ms = reply.duration_ms};
  co_return to_json(result);
}

// Adds only the real clock and the environment's base URLs; run_quorvex_query works with whatever
// clock and URLs its context holds.
boost::asio::awaitable<app::CommandOutcome> quorvex_query(app::CommandContext context,
                                                          QuorvexQueryParams params) {
  RelayContext relay = relay_context(context);
  co_return co_await run_quorvex_query(relay, std::move(params));
}

boost::asio::awaitable<app::CommandOutcome> quorvex_validate_key(app::CommandContext context,
                                                                 std::string api_key,
                                                                 std::optional<std::string> api_url) {
  RelayContext relay = relay_context(context);
  co_return co_await run_quorvex_validate_key(relay, std::move(api_key), std::move(api_url));
}

}  // namespace

Json to_json(const QuorvexQueryResult& result) {
  Json object = Json::object();
  object["query_id"] = result.query_id;
  object["response"] = result.response;
  object["model"] = or_null(result.model);
  object["provider"] = or_null(result.provider);
  object["input_tokens"] = result.input_tokens;
  object["output_tokens"] = result.output_tokens;
  object["api_cost"] = or_null(result.api_cost);
  object["remaining_credits"] = or_null(result.remaining_credits);
  object["duration_ms"] = or_null(result.duration_ms);
  return object;
}

boost::asio::awaitable<app::CommandOutcome> run_quorvex_query(RelayContext context,
                                                              QuorvexQueryParams params) {
  // Checked first, so a prompt of nothing but whitespace makes no client and emits no chunk.
  if (text::is_blank(params.prompt)) co_return std::unexpected("Prompt cannot be empty");
  const std::string query_id = streaming::new_query_id();
  // Taken before the client is built, so the logged time covers the request, its retries and
  // pauses, and the replay.
  const auto started = context.clock.now();

  auto client = QuorvexClient::create(std::move(params.api_key), params.api_url, context.base_urls,
                                      context.executor, context.clock);
  // No chunk has been emitted yet: an empty key or a refused endpoint shows up only as the
  // command's error.
  if (!client) co_return std::unexpected(std::move(client.error()));

  ChatRequest request;
  // Earlier messages keep their order and the new prompt always goes last: a conversation of two
  // messages is sent as three.
  if (params.conversation) request.messages = std::move(*params.conversation);
  request.messages.push_back(ChatMessage{.role = "user", .content = std::move(params.prompt)});
  request.system = std::move(params.system_prompt);
  // thinking is left unset, so the request goes out without that key.
  request.max_tokens = params.max_tokens;

  // Emitted before the request, so the page learns the query_id while the relay is still working.
  // The model is the fixed replay_model because the real one is known only from the reply.
  streaming::emit_stream_chunk(context.events,
                            streaming::chunk::message_start(query_id, std::string(replay_model)));

  auto reply = co_await client->chat(std::move(request));
  if (!reply) co_return std::unexpected(std::move(reply.error()));
  co_return co_await replay(context, query_id, std::move(*reply), started);
}

// Emits no chunks. The text "valid" is the only success value; a refused key, like a failed
// request, comes back as an error text.
boost::asio::awaitable<app::CommandOutcome> run_quorvex_validate_key(
    RelayContext context, std::string api_key, std::optional<std::string> api_url) {
  auto client = QuorvexClient::create(std::move(api_key), api_url, context.base_urls,
                                      context.executor, context.clock);
  if (!client) co_return std::unexpected(std::move(client.error()));
  auto validated = co_await client->validate_key();
  if (!validated) co_return std::unexpected(std::move(validated.error()));
  co_return Json("valid");
}

// Reports the pair that applies to calls without an API URL of their own. A null fallback tells
// the reader that a replacement is set and that no other relay will be tried.
Json relay_info(const RelayBaseUrls& base_urls) {
  Json object = Json::object();
  if (base_urls.replacement) {
    object["primary_base_url"] = text::without_trailing_slashes(*base_urls.replacement);
    object["fallback_base_url"] = nullptr;
  } else {
    object["primary_base_url"] = text::without_trailing_slashes(base_urls.primary);
    object["fallback_base_url"] = text::without_trailing_slashes(base_urls.fallback);
  }
  return object;
}

void register_relay_commands(app::CommandRegistry& registry) {
  // The listed names are the argument keys the page uses, in the order of the handler's parameters
  // after the context, so the two must change together. The keys inside params are the snake_case
  // ones read by the decoder below.
  registry.add_async<QuorvexQueryParams>("quorvex_query", {"params"}, quorvex_query);
  registry.add_async<std::string, std::optional<std::string>>("quorvex_validate_key",
                                                            {"apiKey", "apiUrl"},
                                                            quorvex_validate_key);
  // Needs no network: it only reads the environment, so it is registered as a synchronous command.
  registry.add_sync("quorvex_relay_info", {}, [](const app::CommandContext& context) -> app::CommandOutcome {
    return relay_info(relay_base_urls(context.environment));
  });
}

}  // namespace loomi::relay

namespace loomi::json {

// Reads one field at a time and returns at the first failure, so a bad prompt is reported before a
// bad api_key. Those two are read as plain strings, the rest as optionals. Empty texts are not
// refused here: run_quorvex_query rejects a blank prompt and QuorvexClient::create an empty key.
Decoded<relay::QuorvexQueryParams> Decoder<relay::QuorvexQueryParams>::decode(const Json& value) {
  if (auto object = expect_object(value); !object) return std::unexpected(object.error());
  relay::QuorvexQueryParams params;
  auto prompt = read_field<std::string>(value, "prompt");
  if (!prompt) return std::unexpected(std::move(prompt.error()));
  params.prompt = std::move(*prompt);
  auto api_key = read_field<std::string>(value, "api_key");
  if (!api_key) return std::unexpected(std::move(api_key.error()));
  params.api_key = std::move(*api_key);
  auto api_url = read_field<std::optional<std::string>>(value, "api_url");
  if (!api_url) return std::unexpected(std::move(api_url.error()));
  params.api_url = std::move(*api_url);
  auto system_prompt = read_field<std::optional<std::string>>(value, "system_prompt");
  if (!system_prompt) return std::unexpected(std::move(system_prompt.error()));
  params.system_prompt = std::move(*system_prompt);
  auto max_tokens = read_field<std::optional<std::uint32_t>>(value, "max_tokens");
  if (!max_tokens) return std::unexpected(std::move(max_tokens.error()));
  params.max_tokens = *max_tokens;
  auto conversation = read_field<std::optional<std::vector<relay::ChatMessage>>>(value, "conversation");
  if (!conversation) return std::unexpected(std::move(conversation.error()));
  params.conversation = std::move(*conversation);
  return params;
}

}  // namespace loomi::json

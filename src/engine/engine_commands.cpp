#include "engine/engine_commands.hpp"

#include <memory>
#include <optional>

#include "app/echoed_text.hpp"
#include "engine/claude_key_check.hpp"
#include "engine/client_hooks.hpp"
#include "engine/query_stream.hpp"
#include "logging/logging.hpp"
#include "loomi/model_api/stream_handler.hpp"
#include "loomi/text/utf8_text.hpp"
#include "streaming/stream_chunk.hpp"
#include "streaming/unless_cancelled.hpp"

// g++ 12 at -O2 inlines Asio's coroutine-frame allocator into the command coroutines and then
// wrongly reports its matching deallocation as mismatched.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace loomi::engine {

namespace {

// The one real clock the engine's commands share; it holds no state.
platform::Clock& steady_clock() {
  static platform::SteadyClock clock;
  return clock;
}

EngineSettings merged_settings(EngineSettings settings, InitParams params) {
  if (params.api_key) settings.api_key = std::move(*params.api_key);
  if (params.api_base) settings.api_base = std::move(*params.api_base);
  if (params.model) settings.model = std::move(*params.model);
  if (params.max_tokens) settings.max_tokens = *params.max_tokens;
  if (params.workspace_path) settings.workspace_path = std::move(*params.workspace_path);
  return settings;
}

}  // namespace

boost::asio::awaitable<app::CommandOutcome> run_initialize(EngineContext context, InitParams params) {
  auto engine = co_await context.state.engine.lock();
  EngineSettings settings = merged_settings(engine->settings(), std::move(params));
  engine->update_config(settings);  // from here on the engine has no client, whatever follows

  InitResult result{.status = "needs_api_key",
                    .version = context.version,
                    .model = settings.model,
                    .configured = !settings.api_key.empty()};
  if (result.configured) {
    // A failure keeps the merged settings, without a client.
    auto built = engine->initialize(context.executor, client_hooks(context.clock));
    if (!built) co_return std::unexpected(std::move(built.error()));
    result.status = "ok";
  }
  co_return to_json(result);
}

boost::asio::awaitable<app::CommandOutcome> run_engine_status(EngineContext context) {
  auto engine = co_await context.state.engine.lock();
  EngineStatus status{.initialized = engine->initialized(),
                      .model = engine->settings().model,
                      .api_base = engine->settings().api_base,
                      .active_queries = context.queries.size()};
  co_return to_json(status);
}

boost::asio::awaitable<app::CommandOutcome> run_query(EngineContext context, QueryParams params) {
  if (text::is_blank(params.prompt)) co_return std::unexpected(std::string(empty_prompt_message));
  std::string query_id = streaming::new_query_id();

  auto engine = co_await context.state.engine.lock();
  if (!engine->initialized()) co_return std::unexpected(std::string(not_initialized_message));
  // The prompt goes out as typed; only the blank check above looks past its white space.
  auto request = engine->build_request(params);
  auto stop = context.queries.enter(query_id, context.executor);

  // The page hears of every wait for rate limiting as it begins, under the query's identifier.
  model_api::RetryWarningSink on_retry = [&events = context.events, query_id](
                                             const model_api::RetryWarning& warning) {
    streaming::emit_stream_chunk(events, streaming::chunk::notice(query_id, std::string(warning.message)));
  };
  // Named first and moved in: see the coroutine habit in docs/architecture.md.
  std::shared_ptr<model_api::StreamHandler> handler = std::make_shared<model_api::NullStreamHandler>();
  const model_api::AnthropicClient* client = engine->client();
  auto sending = client->create_message_stream(std::move(request), std::move(handler), std::move(on_retry));
  auto stream = co_await streaming::unless_cancelled(std::move(sending), *stop);
  if (!stream) {
    // Stopped before the reply began: the request is dropped, and the query ends as stopped.
    const streaming::StreamChunk complete{.event_type = "stream_complete",
                                          .query_id = query_id,
                                          .text = std::string(),
                                          .stopped = true};
    streaming::emit_stream_chunk(context.events, complete);
    co_return to_json(QueryResult{.query_id = std::move(query_id)});
  }
  if (!*stream) {
    context.queries.finish(query_id);
    co_return std::unexpected(std::string(request_failed_prefix) +
                              model_api::to_display_text(stream->error()));
  }

  start_query_stream(context.executor, context.queries, context.events, query_id, std::move(stop),
                     std::move(**stream));
  co_return to_json(QueryResult{.query_id = std::move(query_id)});
}

boost::asio::awaitable<app::CommandOutcome> run_cancel_query(EngineContext context,
                                                             std::string query_id) {
  if (!context.queries.cancel(query_id)) {
    co_return std::unexpected(std::string(not_found_prefix) + app::echoed_text(query_id));
  }
  co_return Json(std::string(cancelled_prefix) + query_id);
}

void register_engine_commands(app::CommandRegistry& registry, AppState& state,
                              streaming::QueryTable& queries, std::string version) {
  // The lambdas are not coroutines: each hands its values to one of the coroutines above, whose
  // frame keeps copies, so nothing the registry holds has to outlive the call.
  const auto engine_context = [&state, &queries, version](const app::CommandContext& context) {
    return EngineContext{state, queries, context.events, context.executor, steady_clock(), version};
  };
  registry.add_async<InitParams>("initialize", {"params"},
                                 [engine_context](app::CommandContext context, InitParams params) {
                                   return run_initialize(engine_context(context), std::move(params));
                                 });
  registry.add_async<>("engine_status", {}, [engine_context](app::CommandContext context) {
    return run_engine_status(engine_context(context));
  });
  registry.add_async<QueryParams>("query", {"params"},
                                  [engine_context](app::CommandContext context, QueryParams params) {
                                    return run_query(engine_context(context), std::move(params));
                                  });
  registry.add_async<std::string>("cancel_query", {"queryId"},
                                  [engine_context](app::CommandContext context, std::string query_id) {
                                    return run_cancel_query(engine_context(context), std::move(query_id));
                                  });
  register_claude_key_check(registry);
}

}  // namespace loomi::engine

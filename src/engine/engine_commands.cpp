#include "engine/engine_commands.hpp"

#include <memory>
#include <optional>

#include "engine/client_hooks.hpp"
#include "engine/query_stream.hpp"
#include "engine/stream_chunk.hpp"
#include "logging/logging.hpp"
#include "loomi/model_api/stream_handler.hpp"
#include "loomi/text/utf8_text.hpp"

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
                      .api_base = engine->settings().api_base};
  {
    auto table = co_await context.state.active_queries.lock();
    status.active_queries = table->size();
  }
  co_return to_json(status);
}

boost::asio::awaitable<app::CommandOutcome> run_query(EngineContext context, QueryParams params) {
  if (text::is_blank(params.prompt)) co_return std::unexpected(std::string(empty_prompt_message));
  std::string query_id = new_query_id();

  auto engine = co_await context.state.engine.lock();
  if (!engine->initialized()) co_return std::unexpected(std::string(not_initialized_message));
  // The prompt goes out as typed; only the blank check above looks past its white space.
  auto request = engine->build_request(params.prompt);
  {
    auto table = co_await context.state.active_queries.lock();
    table->insert(query_id);
  }

  // Named first and moved in: see the coroutine habit in docs/architecture.md.
  std::shared_ptr<model_api::StreamHandler> handler = std::make_shared<model_api::NullStreamHandler>();
  const model_api::AnthropicClient* client = engine->client();
  auto stream = co_await client->create_message_stream(std::move(request), std::move(handler));
  if (!stream) {
    {
      auto table = co_await context.state.active_queries.lock();
      table->erase(query_id);
    }
    co_return std::unexpected(std::string(request_failed_prefix) +
                              model_api::to_display_text(stream.error()));
  }

  start_query_stream(context.executor, context.state, context.events, query_id, std::move(*stream));
  co_return to_json(QueryResult{.query_id = std::move(query_id)});
}

boost::asio::awaitable<app::CommandOutcome> run_cancel_query(EngineContext context,
                                                             std::string query_id) {
  bool removed = false;
  {
    auto table = co_await context.state.active_queries.lock();
    removed = table->erase(query_id) > 0;
  }
  if (!removed) co_return std::unexpected(std::string(not_found_prefix) + query_id);
  co_return Json(std::string(cancelled_prefix) + query_id);
}

void register_engine_commands(app::CommandRegistry& registry, AppState& state, std::string version) {
  // The lambdas are not coroutines: each hands its values to one of the coroutines above, whose
  // frame keeps copies, so nothing the registry holds has to outlive the call.
  const auto engine_context = [&state, version](const app::CommandContext& context) {
    return EngineContext{state, context.events, context.executor, steady_clock(), version};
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
}

}  // namespace loomi::engine

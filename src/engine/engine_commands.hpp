#pragma once

// The engine's commands: `initialize` merges new settings into the engine and builds its client,
// `engine_status` reports it, `query` sends one prompt (after the conversation so far) to the
// Messages API and streams the reply as chunks, `cancel_query` stops any streaming query of the
// shared query table, the engine's or a local server's: its connection is closed and its stream
// ends with a "stream_complete" chunk marked "stopped".
//
// A query holds the engine's lock from its look at the client until the response status has
// arrived (retries included) or the request has failed, so direct requests go out one at a time,
// and `initialize` and `engine_status` wait behind them. The query table needs no lock of ours.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <string>
#include <string_view>

#include "app/command_registry.hpp"
#include "engine/app_state.hpp"
#include "engine/engine_records.hpp"
#include "platform/clock.hpp"
#include "platform/event_sink.hpp"
#include "streaming/query_table.hpp"

namespace loomi::engine {

inline constexpr std::string_view empty_prompt_message = "Prompt cannot be empty";
inline constexpr std::string_view not_initialized_message =
    "Engine not initialized. Call initialize first with an API key.";
inline constexpr std::string_view request_failed_prefix = "API request failed: ";
inline constexpr std::string_view cancelled_prefix = "Cancelled query: ";
inline constexpr std::string_view not_found_prefix = "Query not found or already completed: ";

// What the engine's commands run with: the registered commands give the real clock; tests give
// a clock that only records waits.
struct EngineContext {
  AppState& state;
  streaming::QueryTable& queries;
  platform::EventSink& events;
  boost::asio::any_io_executor executor;
  platform::Clock& clock;
  std::string version;  // answered by `initialize`
};

boost::asio::awaitable<app::CommandOutcome> run_initialize(EngineContext context, InitParams params);
boost::asio::awaitable<app::CommandOutcome> run_engine_status(EngineContext context);
boost::asio::awaitable<app::CommandOutcome> run_query(EngineContext context, QueryParams params);
boost::asio::awaitable<app::CommandOutcome> run_cancel_query(EngineContext context,
                                                             std::string query_id);

// `state` and `queries` outlive the registry's commands; `version` is the application's version
// text.
void register_engine_commands(app::CommandRegistry& registry, AppState& state,
                              streaming::QueryTable& queries, std::string version);

}  // namespace loomi::engine

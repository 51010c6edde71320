#pragma once

// The relay's commands. `quorvex_query` sends the conversation to the relay and replays the
// answer to the page as stream chunks, as if it had streamed; `quorvex_validate_key` checks a
// key. `quorvex_relay_info` (our addition, for the page's setup concierge) tells which base URLs
// are in effect.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/command_registry.hpp"
#include "loomi/json/decode.hpp"
#include "platform/clock.hpp"
#include "platform/event_sink.hpp"
#include "relay/chat_records.hpp"
#include "relay/relay_base_urls.hpp"

namespace loomi::relay {

inline constexpr std::size_t replay_piece_characters = 60;
inline constexpr std::chrono::milliseconds replay_pause{15};
inline constexpr std::string_view replay_model = "quorvex-api";

struct QuorvexQueryParams {
  std::string prompt;
  std::string api_key;
  std::optional<std::string> api_url;
  std::optional<std::string> system_prompt;
  std::optional<std::uint32_t> max_tokens;
  std::optional<std::vector<ChatMessage>> conversation;
};

struct QuorvexQueryResult {
  std::string query_id;
  std::string response;
  std::optional<std::string> model;
  std::optional<std::string> provider;
  std::uint64_t input_tokens = 0;
  std::uint64_t output_tokens = 0;
  std::optional<double> api_cost;
  std::optional<double> remaining_credits;
  std::optional<std::uint64_t> duration_ms;
};

Json to_json(const QuorvexQueryResult& result);

// What the relay commands run with: the commands give the real clock and the configured base
// URLs; tests give a fake clock and loopback servers.
struct RelayContext {
  platform::EventSink& events;
  boost::asio::any_io_executor executor;
  platform::Clock& clock;
  RelayBaseUrls base_urls;
};

boost::asio::awaitable<app::CommandOutcome> run_quorvex_query(RelayContext context,
                                                              QuorvexQueryParams params);
boost::asio::awaitable<app::CommandOutcome> run_quorvex_validate_key(
    RelayContext context, std::string api_key, std::optional<std::string> api_url);

// {"primary_base_url": ..., "fallback_base_url": ...} as in effect without a call's API URL,
// trailing slashes removed; the fallback is null when QUORVEX_RELAY_URL replaces both.
Json relay_info(const RelayBaseUrls& base_urls);

void register_relay_commands(app::CommandRegistry& registry);

}  // namespace loomi::relay

namespace loomi::json {

template <>
struct Decoder<relay::QuorvexQueryParams> {
  static constexpr std::string_view contract_name = "QuorvexQueryParams";
  static Decoded<relay::QuorvexQueryParams> decode(const Json& value);
};

}  // namespace loomi::json

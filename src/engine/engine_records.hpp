#pragma once

// The arguments and answers of the engine's commands: `initialize` takes InitParams and answers
// InitResult, `engine_status` answers EngineStatus, `query` takes QueryParams and answers
// QueryResult. Answers are written with their keys in a fixed order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "loomi/json/decode.hpp"
#include "loomi/json/json.hpp"
#include "streaming/chat_message.hpp"

namespace loomi::engine {

// Each key given replaces its setting; a given empty string is a value too.
struct InitParams {
  std::optional<std::string> api_key;
  std::optional<std::string> api_base;
  std::optional<std::string> model;
  std::optional<std::uint32_t> max_tokens;
  std::optional<std::string> workspace_path;
};

// "model", "max_tokens" and "system_prompt" replace the engine's settings for this query when
// given (an empty model or system prompt counts as not given); "conversation" holds the earlier
// turns, sent before the prompt.
struct QueryParams {
  std::string prompt;
  std::optional<std::string> model;
  std::optional<std::uint32_t> max_tokens;
  std::optional<std::string> system_prompt;
  std::optional<std::vector<streaming::ChatMessage>> conversation;
};

struct InitResult {
  std::string status;  // "ok" or "needs_api_key"
  std::string version;
  std::string model;
  bool configured = false;
};

struct EngineStatus {
  bool initialized = false;
  std::string model;
  std::string api_base;
  std::uint64_t active_queries = 0;
};

struct QueryResult {
  std::string query_id;
};

Json to_json(const InitResult& result);
Json to_json(const EngineStatus& status);
// {"query_id", "status": "streaming", "text": null}: the reply comes as chunks.
Json to_json(const QueryResult& result);

}  // namespace loomi::engine

namespace loomi::json {

template <>
struct Decoder<engine::InitParams> {
  static constexpr std::string_view contract_name = "InitParams";
  static Decoded<engine::InitParams> decode(const Json& value);
};

template <>
struct Decoder<engine::QueryParams> {
  static constexpr std::string_view contract_name = "QueryParams";
  static Decoded<engine::QueryParams> decode(const Json& value);
};

}  // namespace loomi::json

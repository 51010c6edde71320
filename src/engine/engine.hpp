#pragma once

// The engine: the settings of direct queries to the Messages API and the streaming client built
// from them. It lives in AppState behind its own lock; every operation here expects that lock
// to be held by the caller.

#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <memory>

#include "engine/client_keeper.hpp"
#include "engine/engine_records.hpp"
#include "loomi/model_api/anthropic_client.hpp"
#include "loomi/model_api/client_config.hpp"
#include "loomi/model_api/request.hpp"
#include "platform/environment.hpp"

namespace loomi::engine {

inline constexpr std::string_view default_api_base = model_api::default_api_base_url;
inline constexpr std::string_view default_model = "claude-sonnet-4-20250514";
inline constexpr std::uint32_t default_max_tokens = 8192;
// Half the client's own default: a direct query that has not finished streaming in five
// minutes is given up.
inline constexpr std::chrono::seconds engine_request_timeout{300};

inline constexpr std::string_view api_key_not_configured_message =
    "API key not configured. Set ANTHROPIC_API_KEY or QUORVEX_API_KEY.";
inline constexpr std::string_view client_creation_failed_prefix = "Failed to create API client: ";

struct EngineSettings {
  std::string api_key;
  std::string api_base{default_api_base};
  std::string model{default_model};
  // Kept and replaced by `initialize`; nothing reads it yet.
  std::optional<std::string> workspace_path;
  std::uint32_t max_tokens = default_max_tokens;
};

class Engine {
 public:
  explicit Engine(EngineSettings settings) : settings_(std::move(settings)) {}

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const EngineSettings& settings() const { return settings_; }
  // Present exactly when the engine is initialised; always built from the current settings.
  // Null otherwise, and once the runtime it runs on has shut down.
  const model_api::AnthropicClient* client() const { return client_.lock().get(); }
  bool initialized() const { return client() != nullptr; }

  // Replaces every setting and drops the client, which was built from the old ones.
  void update_config(EngineSettings settings);

  // Builds the client from the current settings: the key, the base URL and a 300-second limit
  // on the client's defaults. On failure the engine is left as it was. The client's background
  // readers run on `executor`; `hooks` carry its warnings, stream notes and waits.
  std::expected<void, std::string> initialize(boost::asio::any_io_executor executor,
                                              model_api::ClientHooks hooks);

  // The conversation given (if any), then one user message holding the prompt exactly as typed;
  // the query's model, token limit and system prompt where given, else the engine's (and no
  // system prompt); streaming on; nothing else.
  model_api::CreateMessageRequest build_request(const QueryParams& params) const;

 private:
  void drop_client();

  EngineSettings settings_;
  // Owned by the runtime's ClientKeeper (see client_keeper.hpp); the keeper lives as long as
  // the runtime, which outlives every call that may touch the client.
  std::weak_ptr<const model_api::AnthropicClient> client_;
  ClientKeeper* keeper_ = nullptr;
};

// Reads ANTHROPIC_API_KEY / QUORVEX_API_KEY, ANTHROPIC_BASE_URL / QUORVEX_API_BASE, QUORVEX_MODEL
// and QUORVEX_MAX_TOKENS; the first present wins, values are used untrimmed.
EngineSettings settings_from_environment(const platform::Environment& environment);

// An optional "+" and decimal digits only, at most 2^32 - 1; anything else falls back to 8192.
std::uint32_t parse_max_tokens(std::string_view text);

}  // namespace loomi::engine

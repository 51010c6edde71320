#pragma once

// The settings of the Messages API client, copied into it when it is created, and the few
// hooks through which it reaches the world outside this library: its warnings, its event-stream
// notes and its waits.

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "loomi/model_api/frame_to_event.hpp"

namespace loomi::model_api {

inline constexpr std::string_view default_api_base_url = "https://api.anthropic.com";
inline constexpr std::string_view default_api_version = "2023-06-01";
inline constexpr std::string_view default_beta_features =
    "interleaved-thinking-2025-05-14,token-efficient-tools-2025-02-19,files-api-2025-04-14";

struct ClientConfig {
  std::string api_key;
  // Used as given: "/v1/messages" is appended directly, so a trailing slash stays.
  std::string base_url{default_api_base_url};
  std::string api_version{default_api_version};
  // Sent on every request as "anthropic-beta".
  std::string beta_features{default_beta_features};
  std::chrono::milliseconds initial_backoff{std::chrono::seconds(1)};
  std::chrono::milliseconds max_backoff{std::chrono::seconds(60)};
  // The whole exchange, from connecting to the last byte of the streamed reply.
  std::chrono::milliseconds request_timeout{std::chrono::seconds(600)};
  std::uint32_t max_retries = 5;
  // "Authorization: Bearer <key>" instead of "x-api-key: <key>".
  bool use_bearer_auth = false;
};

// A warning-level note before the client waits to try again. The library writes no log of its
// own: the caller writes the message with the three fields under its own target. The message
// view is valid only during the call.
struct RetryWarning {
  std::string_view message;  // "Retryable API error, backing off"
  std::uint16_t status = 0;
  std::uint32_t attempt = 0;
  std::uint64_t wait_secs = 0;
};
using RetryWarningSink = std::function<void(const RetryWarning&)>;

inline constexpr std::string_view retry_warning_message = "Retryable API error, backing off";

// Waits for the given time on the calling coroutine's executor. Tests pass one that only
// records the wait.
using SleepFunction = std::function<boost::asio::awaitable<void>(std::chrono::milliseconds)>;

struct ClientHooks {
  // Without a sink, retries happen silently.
  RetryWarningSink warnings;
  // Called from the background reader's thread; see SseDiagnosticSink.
  SseDiagnosticSink stream_diagnostics;
  // Empty: a steady timer.
  SleepFunction sleep;
};

}  // namespace loomi::model_api

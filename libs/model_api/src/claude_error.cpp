/*
 * Turns an error of any kind into one line of text, a fixed prefix followed by whatever detail
 * that kind carries. The kind is picked at compile time, so each branch may use fields that only
 * its own kind has.
 */
#include "loomi/model_api/claude_error.hpp"

#include <type_traits>

namespace loomi::model_api {

std::string to_display_text(const ClaudeError& error) {
  // There is no fallback after the last branch, so a kind added to the variant needs a branch here
  // too.
  return std::visit(
      [](const auto& kind) -> std::string {
        using E = ClaudeError;
        using T = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<T, E::Api>) return "API error: " + kind.message;
        // Status 500 with the message "oops" reads "API error 500: oops".
        if constexpr (std::is_same_v<T, E::ApiStatus>) {
          return "API error " + std::to_string(kind.status) + ": " + kind.message;
        }
        if constexpr (std::is_same_v<T, E::Authentication>) {
          return "Authentication error: " + kind.message;
        }
        if constexpr (std::is_same_v<T, E::PermissionDenied>) {
          return "Permission denied: " + kind.message;
        }
        if constexpr (std::is_same_v<T, E::Tool>) return "Tool error: " + kind.message;
        if constexpr (std::is_same_v<T, E::Io>) return "IO error: " + kind.failure;
        if constexpr (std::is_same_v<T, E::Json>) return "JSON error: " + kind.failure;
        if constexpr (std::is_same_v<T, E::Http>) return "HTTP error: " + kind.failure.message;
        // No detail follows: parse_api_error already drops the service's message for a 429.
        if constexpr (std::is_same_v<T, E::RateLimited>) return "Rate limit exceeded";
        if constexpr (std::is_same_v<T, E::ContextWindowExceeded>) return "Context window exceeded";
        if constexpr (std::is_same_v<T, E::MaxTokensReached>) return "Max tokens reached";
        if constexpr (std::is_same_v<T, E::Cancelled>) return "Cancelled";
        if constexpr (std::is_same_v<T, E::Configuration>) {
          return "Configuration error: " + kind.message;
        }
        if constexpr (std::is_same_v<T, E::Mcp>) return "MCP error: " + kind.message;
        // Shown without a prefix, so the message has to make sense alone, as
        // reply_cut_short_message does.
        if constexpr (std::is_same_v<T, E::Other>) return kind.message;
      },
      error.value);
}

}  // namespace loomi::model_api

#pragma once

// The engine's settings for direct queries to the Messages API, as the process starts with
// them. The streaming client joins the engine once direct queries are built.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.hpp"

namespace loomi::engine {

inline constexpr std::string_view default_api_base = "https://api.anthropic.com";
inline constexpr std::string_view default_model = "claude-sonnet-4-20250514";
inline constexpr std::uint32_t default_max_tokens = 8192;

struct EngineSettings {
  std::string api_key;
  std::string api_base{default_api_base};
  std::string model{default_model};
  std::optional<std::string> workspace_path;
  std::uint32_t max_tokens = default_max_tokens;
};

struct Engine {
  EngineSettings settings;
};

// Reads ANTHROPIC_API_KEY / QUORVEX_API_KEY, ANTHROPIC_BASE_URL / QUORVEX_API_BASE, QUORVEX_MODEL
// and QUORVEX_MAX_TOKENS; the first present wins, values are used untrimmed.
EngineSettings settings_from_environment(const platform::Environment& environment);

// An optional "+" and decimal digits only, at most 2^32 - 1; anything else falls back to 8192.
std::uint32_t parse_max_tokens(std::string_view text);

}  // namespace loomi::engine

#pragma once

#include <string_view>

namespace loomi::relay {

// The relay's built-in base URLs, primary first. QUORVEX_RELAY_URL replaces both.
inline constexpr std::string_view builtin_primary_base_url = "https://api.quorvex.ai/production";
inline constexpr std::string_view builtin_fallback_base_url =
    "https://gateway.quorvex.ai/production";

}  // namespace loomi::relay

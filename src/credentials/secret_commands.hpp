#pragma once

// The commands through which the page keeps its three secrets, the relay API key, the Jira API
// token and the user's own Anthropic API key, in the operating system's credential store:
//   secret_save   {"name", "value"} -> null
//   secret_read   {"name"}          -> the value, or null when none is kept
//   secret_delete {"name"}          -> null, also when none was kept
// Any other name is refused before the store is asked.

#include <array>
#include <string_view>

#include "app/command_registry.hpp"

namespace loomi::credentials {

inline constexpr std::array<std::string_view, 3> secret_names = {"quorvex_api_key", "jira_api_token",
                                                                 "anthropic_api_key"};

void register_secret_commands(app::CommandRegistry& registry);

}  // namespace loomi::credentials

#pragma once

// The environment the application and the headless runner give their core. The Messages API key
// variables are taken out of the process as it starts: the core still reads the key, but no web
// process, no program the link opener starts and no other child inherits it.

#include <array>
#include <string_view>

#include "platform/environment.hpp"

namespace loomi::startup {

inline constexpr std::array<std::string_view, 2> api_key_variables = {"ANTHROPIC_API_KEY",
                                                                      "QUORVEX_API_KEY"};

// Call first thing in main, before any thread or child exists (see ProcessEnvironmentTakingOut).
platform::ProcessEnvironmentTakingOut take_process_environment();

}  // namespace loomi::startup

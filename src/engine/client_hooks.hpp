#pragma once

// What the engine hands the Messages API client so that the library stays free of the
// application: its waits go through the platform clock, its retry warnings and stream notes
// into the log under the library's own target.

#include <string_view>

#include "loomi/model_api/client_config.hpp"
#include "platform/clock.hpp"

namespace loomi::engine {

inline constexpr std::string_view model_api_log_target = "quorvex_loomi::model_api";

// `clock` must outlive every client built with these hooks.
model_api::ClientHooks client_hooks(platform::Clock& clock);

}  // namespace loomi::engine

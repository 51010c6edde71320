#pragma once

// `app_version`: the application's version text, the same one the build was configured with.

#include "app/command_registry.hpp"

namespace loomi::startup {

void register_version_command(app::CommandRegistry& registry);

}  // namespace loomi::startup

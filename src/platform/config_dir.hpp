#pragma once

// The user's configuration directory, found the freedesktop way: XDG_CONFIG_HOME when it is an
// absolute path, else HOME/.config. Read through `Environment` so tests can point it anywhere.

#include <filesystem>
#include <optional>

#include "platform/environment.hpp"

namespace loomi::platform {

// Nothing when neither variable gives an absolute path.
std::optional<std::filesystem::path> user_config_dir(const Environment& environment);

}  // namespace loomi::platform

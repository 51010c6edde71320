#pragma once

// The user's configuration and data directories, found the freedesktop way: XDG_CONFIG_HOME
// (XDG_DATA_HOME) when it is an absolute path, else HOME/.config (HOME/.local/share). Read
// through `Environment` so tests can point them anywhere.
// Without a usable HOME the account's home comes from the password database, as a login shell
// would find it; never the working directory, which says nothing about the user.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/environment.hpp"

namespace loomi::platform {

// The home directory the password database records for the process's account, when it names an
// absolute path.
std::optional<std::filesystem::path> password_database_home();

using HomeLookup = std::function<std::optional<std::filesystem::path>()>;

// Why there is none when neither variable gives an absolute path and `account_home` knows none.
std::expected<std::filesystem::path, std::string> user_config_dir(
    const Environment& environment, const HomeLookup& account_home = password_database_home);

// Where the application keeps what it writes for the user (the conversation history).
std::expected<std::filesystem::path, std::string> user_data_dir(
    const Environment& environment, const HomeLookup& account_home = password_database_home);

}  // namespace loomi::platform

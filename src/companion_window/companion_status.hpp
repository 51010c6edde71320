#pragma once

// `companion_status`: the user's companion as the page shows it, rolled afresh on every call.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "loomi/json/json.hpp"
#include "loomi/companion/companion.hpp"
#include "platform/config_dir.hpp"
#include "platform/environment.hpp"

namespace loomi::app {
class CommandRegistry;
}

namespace loomi::companion_window {

// The given id, even when empty; otherwise USER, then USERNAME, then "anonymous".
std::string companion_user_id(const std::optional<std::string>& given, const platform::Environment& environment);

// Where the soul file lives: "quorvex" in the user's configuration directory, or why there is
// none (never the working directory).
std::expected<std::filesystem::path, std::string> companion_directory(
    const platform::Environment& environment,
    const platform::HomeLookup& account_home = platform::password_database_home);

// `CompanionInfo`: species, rarity, name, shiny, eye, hat, stats, and the sprite at tick 0.
Json companion_info(const companion::Companion& companion);

void register_companion_status_command(app::CommandRegistry& registry);

}  // namespace loomi::companion_window

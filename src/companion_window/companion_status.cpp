/*
 * Builds the JSON description of a user's companion and serves it as a sync command. A call
 * settles the directory first and asks for the companion only once that is known, so a missing
 * configuration directory ends it with the lookup's error text. The id and directory helpers are
 * shared with the companion window's commands, which keeps both on the same rules for whose
 * companion is meant.
 */
#include "companion_window/companion_status.hpp"

#include "app/command_registry.hpp"
#include "loomi/companion/render.hpp"
#include "platform/config_dir.hpp"

namespace loomi::companion_window {

std::string companion_user_id(const std::optional<std::string>& given, const platform::Environment& environment) {
  if (given) return *given;
  // The first variable found wins: with USER "u1" and USERNAME "u2" the id is "u1".
  if (auto user = environment.text("USER")) return *user;
  if (auto username = environment.text("USERNAME")) return *username;
  return "anonymous";
}

std::expected<std::filesystem::path, std::string> companion_directory(const platform::Environment& environment,
                                                                     const platform::HomeLookup& account_home) {
  auto config = platform::user_config_dir(environment, account_home);
  if (!config) return std::unexpected(config.error());
  // Only joins the path; this line neither creates the directory nor checks that it exists.
  return *config / "quorvex";
}

Json companion_info(const companion::Companion& companion) {
  const companion::CompanionBones& bones = companion.bones;
  Json stats = Json::object();
  stats["debugging"] = bones.stats.debugging;
  stats["patience"] = bones.stats.patience;
  stats["chaos"] = bones.stats.chaos;
  stats["wisdom"] = bones.stats.wisdom;
  stats["snark"] = bones.stats.snark;

  Json info = Json::object();
  info["species"] = companion::species_name(bones.species);
  info["rarity"] = companion::rarity_name(bones.rarity);
  info["name"] = companion.display_name();
  info["shiny"] = bones.shiny;
  info["eye"] = companion::eye_glyph(bones.eye);
  info["hat"] = companion::hat_name(bones.hat);
  info["stats"] = std::move(stats);
  info["sprite"] = companion::render(companion, 0);
  return info;
}

void register_companion_status_command(app::CommandRegistry& registry) {
  registry.add_sync<std::optional<std::string>>(
      "companion_status", {"userId"},
      [](const app::CommandContext& context, const std::optional<std::string>& user_id) -> app::CommandOutcome {
        const auto& environment = context.environment;
        // Uses the default home lookup; the second parameter is there for callers that need
        // another one.
        const auto directory = companion_directory(environment);
        if (!directory) return std::unexpected(directory.error());
        return companion_info(companion::get_companion(companion_user_id(user_id, environment), *directory));
      });
}

}  // namespace loomi::companion_window

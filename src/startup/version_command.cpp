/*
 * Registers a command that takes no arguments and answers with the version text as a JSON string.
 */
#include "startup/version_command.hpp"

#include "startup/app_identity.hpp"

namespace loomi::startup {

void register_version_command(app::CommandRegistry& registry) {
  registry.add_sync("app_version", {}, [](const app::CommandContext&) -> app::CommandOutcome {
    return Json(std::string(app_version));
  });
}

}  // namespace loomi::startup

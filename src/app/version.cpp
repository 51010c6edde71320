/*
 * Registers the sync command that answers with the compiled-in version string and takes no
 * arguments.
 */
#include "app/version.hpp"

#include "app/command_table.hpp"

namespace loomi::app {

void register_version_commands(CommandTable& table) {
  table.add_sync("app_version", {}, [](const CommandContext&) -> CommandOutcome {
    return Json(std::string(app_version));
  });
}

}  // namespace loomi::app

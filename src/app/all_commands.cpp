#include "app/all_commands.hpp"

#include "app/version.hpp"
#include "companion_window/companion_status.hpp"
#include "runtimes/iap.hpp"
#include "runtimes/sandbox.hpp"

namespace loomi::app {

CommandTable build_command_table() {
  CommandTable table;
  register_version_commands(table);
  runtimes::register_sandbox_commands(table);
  runtimes::register_iap_commands(table);
  companion_window::register_companion_status_command(table);
  return table;
}

}  // namespace loomi::app

/*
 * Fills one table by passing it through the modules' register functions. Names must be unique
 * across modules, because CommandTable::add aborts on a duplicate instead of letting the earlier
 * or later one win.
 */
#include "app/all_commands.hpp"

#include "app/version.hpp"
#include "companion_window/companion_status.hpp"
#include "companion_window/window_commands.hpp"
#include "credentials/secret_commands.hpp"
#include "relay/relay_commands.hpp"
#include "runtimes/iap.hpp"
#include "runtimes/sandbox.hpp"

namespace loomi::app {

CommandTable build_command_table() {
  CommandTable table;
  register_version_commands(table);
  runtimes::register_sandbox_commands(table);
  runtimes::register_iap_commands(table);
  companion_window::register_companion_status_command(table);
  companion_window::register_companion_window_commands(table);
  relay::register_relay_commands(table);
  credentials::register_secret_commands(table);
  return table;
}

}  // namespace loomi::app

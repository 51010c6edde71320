/*
 * Builds the full command table by passing one local table to each feature's register function and
 * returning it. Most features need only the table; the local chat, the history and the engine are
 * also given the shared objects their commands work on.
 */
#include "startup/all_commands.hpp"

#include "companion_window/companion_status.hpp"
#include "companion_window/window_commands.hpp"
#include "credentials/secret_commands.hpp"
#include "engine/engine_commands.hpp"
#include "history/history_commands.hpp"
#include "jira/jira_commands.hpp"
#include "relay/relay_commands.hpp"
#include "remote_images/fetch_image_command.hpp"
#include "runtimes/build_variant.hpp"
#include "runtimes/credits_catalog.hpp"
#include "runtimes/local_chat/local_chat_command.hpp"
#include "runtimes/local_model_commands.hpp"
#include "startup/app_identity.hpp"
#include "startup/page_log_command.hpp"
#include "startup/version_command.hpp"

namespace loomi::startup {

// Core declares the state, the queries and the history before its table, so they are constructed
// before this call and destroyed after the table; keep that order when moving members.
app::CommandTable build_command_table(engine::AppState& state, streaming::QueryTable& queries,
                                      history::HistoryService& history) {
  app::CommandTable table;
  register_version_command(table);
  register_page_log_command(table);
  runtimes::register_build_variant_commands(table);
  runtimes::register_credits_catalog_commands(table);
  runtimes::register_local_model_commands(table);
  // The engine below gets this same query table, so one cancel by identifier can reach a stream of
  // either.
  runtimes::register_local_chat_command(table, queries);
  jira::register_jira_commands(table);
  remote_images::register_fetch_image_command(table);
  companion_window::register_companion_status_command(table);
  companion_window::register_companion_window_commands(table);
  relay::register_relay_commands(table);
  credentials::register_secret_commands(table);
  history::register_history_commands(table, history);
  engine::register_engine_commands(table, state, queries, std::string(app_version));
  return table;
}

}  // namespace loomi::startup

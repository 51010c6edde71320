#pragma once

// Registers the nine history commands (docs/history.md): status, list, open, save_messages,
// rename, delete, search, export and import. Each is asynchronous and does its work on the
// history's own thread through `service`, which outlives the table.

namespace loomi::app {
class CommandRegistry;
}

namespace loomi::history {

class HistoryService;

void register_history_commands(app::CommandRegistry& registry, HistoryService& service);

}  // namespace loomi::history

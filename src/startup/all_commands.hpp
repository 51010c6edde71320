#pragma once

// The one place that knows every feature: each adds its commands to the table.

#include "app/command_table.hpp"
#include "engine/app_state.hpp"
#include "history/history_service.hpp"

namespace loomi::startup {

// `state` is handed to the features that keep shared state in it, `history` to the history's
// commands; both outlive the table.
app::CommandTable build_command_table(engine::AppState& state, history::HistoryService& history);

}  // namespace loomi::startup

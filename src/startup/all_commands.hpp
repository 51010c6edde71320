#pragma once

// The one place that knows every feature: each adds its commands to the table.

#include "app/command_table.hpp"
#include "engine/app_state.hpp"
#include "history/history_service.hpp"
#include "streaming/query_table.hpp"

namespace loomi::startup {

// `state` is handed to the engine, `queries` to every feature that streams replies (the engine
// and the local chat), `history` to the history's commands; all outlive the table.
app::CommandTable build_command_table(engine::AppState& state, streaming::QueryTable& queries,
                                      history::HistoryService& history);

}  // namespace loomi::startup

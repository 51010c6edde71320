#pragma once

// The companion's floating window: open (or focus), close, and flip always-on-top. Opening also
// tells the window's page which companion to draw, through the "companion:update" event.

namespace loomi::app {
class CommandTable;
}

namespace loomi::companion_window {

void register_companion_window_commands(app::CommandTable& table);

}  // namespace loomi::companion_window

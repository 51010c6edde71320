#pragma once

// The companion's floating window: open (or focus), close, and flip always-on-top. Opening also
// tells the window's page which companion to draw, through the "companion:update" event.

#include <string_view>

#include "platform/window_options.hpp"

namespace loomi::app {
class CommandRegistry;
}

namespace loomi::companion_window {

// Tells the companion window's page whose companion to draw.
inline constexpr std::string_view update_event = "companion:update";

// The companion's small floating window: 200 x 160, fixed size, no frame, above other windows.
platform::WindowOptions companion_window_options();

void register_companion_window_commands(app::CommandRegistry& registry);

}  // namespace loomi::companion_window

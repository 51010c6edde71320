#pragma once

// How a window of the application looks and behaves; the shell builds real windows from these.

#include <optional>
#include <string>

namespace loomi::platform {

struct WindowOptions {
  std::string label;
  std::string page;  // a document of our own scheme, such as "index.html"
  std::string title;
  int width = 800;
  int height = 600;
  std::optional<int> min_width;
  std::optional<int> min_height;
  bool resizable = true;
  bool decorated = true;
  bool always_on_top = false;
  bool accepts_dropped_files = true;
};

// The main window: 1200 x 800, at least 800 x 600, placed by the system.
WindowOptions main_window_options();

// The companion's small floating window: 200 x 160, fixed size, no frame, above other windows.
WindowOptions companion_window_options();

}  // namespace loomi::platform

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
  // What the window shows before its page paints, and behind a transparent page: the page's own
  // background colour (CSS syntax), so no white frame is ever seen.
  std::string background = "#0f172a";
};

}  // namespace loomi::platform

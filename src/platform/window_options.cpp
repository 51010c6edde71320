/*
 * Gives fixed descriptions of two windows, a resizable main one with a minimum size and a small
 * frameless one kept on top; fields not set here keep the defaults in WindowOptions.
 */
#include "platform/window_options.hpp"

namespace loomi::platform {

WindowOptions main_window_options() {
  return {.label = "main",
          .page = "index.html",
          .title = "Nimbo Zorbi Coding",
          .width = 1200,
          .height = 800,
          .min_width = 800,
          .min_height = 600};
}

WindowOptions companion_window_options() {
  return {.label = "companion",
          .page = "companion.html",
          .title = "Nimbo",
          .width = 200,
          .height = 160,
          .resizable = false,
          .decorated = false,
          .always_on_top = true,
          .accepts_dropped_files = false};
}

}  // namespace loomi::platform

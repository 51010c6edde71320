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

}  // namespace loomi::platform

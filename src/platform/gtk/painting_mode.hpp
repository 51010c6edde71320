#pragma once

namespace loomi::platform::gtk {

// Name of WebKit's own switch between painting the page's tiles on the CPU ("1") and on the GPU
// ("0"); the web processes read it from the environment they inherit.
inline constexpr const char* cpu_painting_variable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// Makes WebKit paint on the CPU unless the user's environment already chose. Compositing stays
// on; only the painting of tiles moves. GPU painting keeps GPU-side caches (glyph atlases, colour
// emoji pages, path caches) that, measured on an idle first screen, held about 45 MiB more in
// the web process, and without a real GPU (virtual displays, remote sessions) that "GPU" is Mesa's
// software rasteriser anyway. Must run before any other thread starts: setenv is not safe
// against concurrent getenv.
void prefer_cpu_painting();

}  // namespace loomi::platform::gtk

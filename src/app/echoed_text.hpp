#pragma once

// How an error message shows text that came from outside the core (a command name, an argument's
// value): short, and on one line. A caller can send anything, and the message goes to the page and
// often into the log; a megabyte-long name must not flood either, and a name holding a line break
// must not start a line of its own that reads like one the core wrote.

#include <cstddef>
#include <string>
#include <string_view>

namespace loomi::app {

inline constexpr std::size_t echoed_characters = 64;

// At most `max_characters` characters of `outside`, cut on a character boundary with "…" after
// what was kept. Line breaks, tabs, backslashes and the other control characters (C0, DEL, C1,
// the line and paragraph separators, the bidirectional overrides) are written as escapes
// (\n, \t, \\, \u0000); a byte that is not UTF-8 as \xff.
std::string echoed_text(std::string_view outside, std::size_t max_characters = echoed_characters);

}  // namespace loomi::app

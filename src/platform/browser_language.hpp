#pragma once

// The language the page sees as the browser's own, from the desktop's locale names. The POSIX
// locale ("C", "POSIX") names no language, so it reads as US English rather than as whatever
// a one-letter code happens to match.

#include <string>
#include <string_view>
#include <vector>

namespace loomi::platform {

// "de_DE.UTF-8" -> "de-DE", "pt_BR@euro" -> "pt-BR"; the first usable name of the list wins;
// "en-US" when none is usable.
std::string browser_language(const std::vector<std::string_view>& locale_names);

}  // namespace loomi::platform

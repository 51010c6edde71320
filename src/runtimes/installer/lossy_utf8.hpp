#pragma once

// An installer prints whatever bytes it likes; the page can only show text. Each stretch of bytes
// that is not UTF-8 becomes one U+FFFD, so a line is never dropped or refused for its bytes.

#include <string>
#include <string_view>

namespace loomi::runtimes::installer {

// Valid UTF-8 is copied as it is. Otherwise each maximal stretch that could begin a character
// but does not finish one, and each byte that can begin none, is replaced by U+FFFD (the
// "substitution of maximal subparts" practice of the Unicode standard, which browsers follow).
std::string decode_lossy_utf8(std::string_view bytes);

}  // namespace loomi::runtimes::installer

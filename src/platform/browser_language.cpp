/*
 * Picks the first locale name that can serve as a language tag and rewrites it in hyphenated form.
 */
#include "platform/browser_language.hpp"

#include <algorithm>
#include <cctype>

namespace loomi::platform {

std::string browser_language(const std::vector<std::string_view>& locale_names) {
  for (std::string_view name : locale_names) {
    name = name.substr(0, name.find_first_of(".@"));  // drop the encoding and the modifier
    // Tested after the cut, so "C.UTF-8" has already become "C" and is skipped here.
    if (name.empty() || name == "C" || name == "POSIX") continue;
    const bool letters_only = std::ranges::all_of(name, [](char c) {
      return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
    if (!letters_only || name.size() < 2) continue;
    std::string tag(name);
    std::ranges::replace(tag, '_', '-');
    return tag;
  }
  return "en-US";
}

}  // namespace loomi::platform

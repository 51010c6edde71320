#pragma once

// Parsing JSON that comes from outside the process (a relay's reply, a page's bridge call, a
// request to a local server). Deep nesting is refused before the value is built: every later step
// that walks, copies or frees a value recurses once per level, and a small body nested tens of
// thousands deep would exhaust the stack.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "loomi/json/json.hpp"

namespace loomi::json {

// Every body the program reads is a few levels deep; 64 leaves room and stays far from the stack.
inline constexpr std::size_t max_nesting_depth = 64;

// Whether no array or object in `text` opens more than `limit` levels deep. Brackets inside
// strings do not count. Linear in the text; says nothing about whether the text is valid JSON.
bool nesting_within(std::string_view text, std::size_t limit = max_nesting_depth);

// The value of `text`, or why it is not one: "JSON nested deeper than 64 levels", or the parser's
// own message for text that is not JSON (where and why it stopped, never quoting the text).
std::expected<Json, std::string> parse_bounded(std::string_view text,
                                               std::size_t limit = max_nesting_depth);

}  // namespace loomi::json

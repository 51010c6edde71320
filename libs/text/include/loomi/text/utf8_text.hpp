#pragma once

// Cutting and testing UTF-8 text by characters (Unicode scalar values) rather than bytes, so
// that no piece ever holds half a character. Inputs are valid UTF-8.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace loomi::text {

// Consecutive pieces of `size` characters each; the last may be shorter. None for "".
std::vector<std::string> split_into_pieces(std::string_view text, std::size_t size);

// At most the first `max_bytes` bytes, cut back to the last character boundary at or before it.
std::string_view prefix_at_char_boundary(std::string_view text, std::size_t max_bytes);

// True when the text is empty or holds only Unicode white space.
bool is_blank(std::string_view text);

}  // namespace loomi::text

#pragma once

// A text as a double-quoted Python string literal that keeps its characters as written: only
// the quote, the backslash and control characters are escaped, so Arabic or Japanese stays
// readable in the demonstration reply's code sample.

#include <string>
#include <string_view>

namespace standin {

// Bytes that are not well-formed UTF-8 become U+FFFD, one per malformed sequence.
std::string python_string_literal(std::string_view text);

}  // namespace standin

#pragma once

// Text helpers for protocol text (header names, media types, log directives, URLs), which is
// ASCII by definition. They never consult the C locale: a Turkish locale must not turn "I" into
// a dotless i inside an HTTP header name.

#include <string>
#include <string_view>

namespace loomi::text {

char to_lower_ascii(char c);
std::string to_lower_ascii(std::string_view text);
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// Space, tab, line feed, vertical tab, form feed and carriage return.
bool is_ascii_whitespace(char c);
std::string_view trim_ascii_whitespace(std::string_view text);

// "https://host/base///" -> "https://host/base".
std::string without_trailing_slashes(std::string_view text);

}  // namespace loomi::text

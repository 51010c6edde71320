#pragma once

// Turning a reply body into text by the character set its Content-Type names. UTF-8 is the
// default and is read leniently: bytes that are not UTF-8 become U+FFFD. The Latin-1 family
// (ISO-8859-1, its aliases, US-ASCII and windows-1252) is read as windows-1252, the way web
// clients read those labels. Any other character set is read as UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace loomi::relay {

// The charset parameter of a Content-Type value, lower-cased and unquoted, if there is one.
std::optional<std::string> charset_of(std::string_view content_type);

std::string decode_body(std::string_view bytes, std::optional<std::string_view> content_type);

}  // namespace loomi::relay

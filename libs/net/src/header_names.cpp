#include <algorithm>
#include <string_view>

#include "loomi/net/request.hpp"

namespace loomi::net {

namespace {
// Header names are ASCII; locale-aware tolower would be wrong here.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool header_name_equals(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace loomi::net

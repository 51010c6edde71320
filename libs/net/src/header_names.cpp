#include <algorithm>
#include <string_view>

#include "loomi/net/request.hpp"
#include "loomi/text/ascii.hpp"

namespace loomi::net {

bool header_name_equals(std::string_view a, std::string_view b) {
  // Header names are ASCII; a locale-aware comparison would be wrong here.
  return text::equals_ignoring_ascii_case(a, b);
}

}  // namespace loomi::net

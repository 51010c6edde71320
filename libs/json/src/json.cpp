/*
 * Writes a JSON value as single-line text, leaving valid non-ASCII characters unescaped.
 */
#include "loomi/json/json.hpp"

namespace loomi {

std::string to_json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace loomi

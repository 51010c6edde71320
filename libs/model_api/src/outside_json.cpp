/*
 * Parses JSON text through the bounded parser, first refusing any text with a NUL byte in it.
 */
#include "loomi/model_api/outside_json.hpp"

#include "loomi/json/bounded_parse.hpp"

namespace loomi::model_api {

std::expected<Json, std::string> read_outside_json(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) {
    return std::unexpected("JSON text holds a NUL byte");
  }
  return json::parse_bounded(text);
}

}  // namespace loomi::model_api

#include "command_arguments.hpp"

#include <iterator>

#include "loomi/json/bounded_parse.hpp"

namespace loomi::invoke {

std::expected<Json, std::string> command_arguments(std::string_view given, std::istream& standard_input) {
  std::string text(given);
  if (given == "-") {
    text.assign(std::istreambuf_iterator<char>(standard_input), std::istreambuf_iterator<char>());
    if (standard_input.bad()) return std::unexpected("cannot read JSON-ARGS from standard input");
  }
  // Outside input like any other: nesting is capped before the value is built.
  auto parsed = json::parse_bounded(text);
  if (!parsed) return std::unexpected("JSON-ARGS is not valid JSON: " + parsed.error());
  return parsed;
}

}  // namespace loomi::invoke

/*
 * Turns one line of text into a ScriptStep or an error message. Blank lines are settled before
 * parsing; after it, the keys present choose between a wait, checked by read_wait, and a call. The
 * messages have no subject because run_script puts the line number in front.
 */
#include "script_line.hpp"

#include <limits>

#include "loomi/json/bounded_parse.hpp"
#include "loomi/text/ascii.hpp"

namespace loomi::invoke {

namespace {

std::expected<ScriptStep, std::string> read_wait(const Json& wait) {
  // Signed integers pass too when not negative; 1.5, -1 and "5" are refused, so the unsigned read
  // below cannot wrap.
  if (!wait.is_number_unsigned() && !(wait.is_number_integer() && wait.get<std::int64_t>() >= 0)) {
    return std::unexpected("\"wait_ms\" is not a whole number of milliseconds from 0");
  }
  const auto milliseconds = wait.get<std::uint64_t>();
  // Larger waits would overflow the clock's arithmetic; nobody means them.
  if (milliseconds > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    return std::unexpected("\"wait_ms\" is too large");
  }
  return ScriptWait{std::chrono::milliseconds(milliseconds)};
}

}  // namespace

std::expected<ScriptStep, std::string> read_script_line(std::string_view line) {
  if (text::trim_ascii_whitespace(line).empty()) return ScriptBlank{};
  auto parsed = json::parse_bounded(line);
  if (!parsed) return std::unexpected("is not valid JSON: " + parsed.error());
  if (!parsed->is_object()) return std::unexpected("is not a JSON object");

  const bool has_command = parsed->contains("command");
  const bool has_wait = parsed->contains("wait_ms");
  // Equal flags mean both keys or neither; past this check exactly one is present.
  if (has_command == has_wait) return std::unexpected("needs either \"command\" or \"wait_ms\"");
  if (has_wait) return read_wait(parsed->at("wait_ms"));

  const Json& command = parsed->at("command");
  if (!command.is_string()) return std::unexpected("\"command\" is not a string");
  // Without "args" the call gets an empty object; an explicit null is refused.
  Json args = Json::object();
  if (auto found = parsed->find("args"); found != parsed->end()) {
    if (!found->is_object()) return std::unexpected("\"args\" is not a JSON object");
    args = *found;
  }
  return ScriptCall{command.get<std::string>(), std::move(args)};
}

}  // namespace loomi::invoke

/*
 * Finds the reason in an error answer, trying the structured forms before the raw text.
 * server_error_text parses the body and asks server_error_of; when either yields nothing, the
 * trimmed body is the reason.
 */
#include "runtimes/local_chat/server_error_text.hpp"

#include "loomi/json/bounded_parse.hpp"
#include "loomi/text/ascii.hpp"

namespace loomi::runtimes::local_chat {

std::optional<std::string> server_error_of(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto error = value.find("error");
  if (error == value.end() || error->is_null()) return std::nullopt;
  if (error->is_string()) return error->get<std::string>();
  if (error->is_object()) {
    const auto message = error->find("message");
    if (message != error->end() && message->is_string()) return message->get<std::string>();
  }
  // Any other shape is kept as JSON text: {"error": {"code": 5}} gives {"code":5}.
  return error->dump();
}

std::string server_error_text(std::string_view body) {
  if (auto value = json::parse_bounded(body)) {
    if (auto error = server_error_of(*value)) return *error;
  }
  return std::string(text::trim_ascii_whitespace(body));
}

}  // namespace loomi::runtimes::local_chat

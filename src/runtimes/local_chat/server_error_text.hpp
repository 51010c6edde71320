#pragma once

// The readable reason in a local server's error answer. Ollama writes {"error": "text"}, OpenAI-
// style servers {"error": {"message": "text", ...}}; a body that is neither is shown as it is.

#include <optional>
#include <string>
#include <string_view>

#include "loomi/json/json.hpp"

namespace loomi::runtimes::local_chat {

// The "error" of an object, when it has one.
std::optional<std::string> server_error_of(const Json& value);

// The reason in a whole error body: its "error" when it is such an object, else the body
// trimmed (empty when the body says nothing).
std::string server_error_text(std::string_view body);

}  // namespace loomi::runtimes::local_chat

#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace loomi {

// Command results and events keep the key order in which records are written.
using Json = nlohmann::ordered_json;

// Compact JSON text; invalid UTF-8 in strings is replaced rather than thrown about.
std::string to_json_text(const Json& value);

}  // namespace loomi

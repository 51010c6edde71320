#pragma once

// The one reader for JSON text that comes from the service (event data, error bodies). It refuses
// what the underlying parser would misread or could not survive: a NUL byte anywhere (the parser
// takes it for the end of the input and would accept "1\0garbage" as 1), and nesting deeper
// than the shared limit.

#include <expected>
#include <string>
#include <string_view>

#include "loomi/json/json.hpp"

namespace loomi::model_api {

std::expected<Json, std::string> read_outside_json(std::string_view text);

}  // namespace loomi::model_api

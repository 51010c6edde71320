#pragma once

// Writing the request body. The request becomes a generic JSON value whose objects keep their
// keys in ascending byte order at every level (nlohmann::json, a sorted map), and that value is
// written compactly. The service does not care about key order; a fixed order makes bodies
// comparable byte for byte in tests and logs.

#include <expected>
#include <nlohmann/json.hpp>
#include <string>

#include "loomi/model_api/request.hpp"

namespace loomi::model_api {

nlohmann::json to_json_value(const CreateMessageRequest& request);

// The compact body, or the writer's message when a string in the request is not valid UTF-8
// (the only way writing can fail; the text is never altered to make it fit).
std::expected<std::string, std::string> write_request_body(const CreateMessageRequest& request);

}  // namespace loomi::model_api

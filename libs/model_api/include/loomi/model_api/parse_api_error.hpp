#pragma once

// What an unsuccessful reply means: its status and body text as a ClaudeError.

#include <cstdint>
#include <string_view>

#include "loomi/model_api/claude_error.hpp"

namespace loomi::model_api {

// A body that is not an API error object is kept whole as the message of ApiStatus; otherwise
// 401 is Authentication, 429 RateLimited (the message is dropped), 529 ApiStatus "Overloaded: ..."
// and any other status ApiStatus with the error's message.
ClaudeError parse_api_error(std::uint16_t status, std::string_view body);

}  // namespace loomi::model_api

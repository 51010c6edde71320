#pragma once

// The body of an unsuccessful reply: {"type": ..., "error": {"type": ..., "message": ...}}, all
// four strings required, unknown keys ignored.

#include <expected>
#include <string>
#include <string_view>

namespace loomi::model_api {

struct ApiErrorDetail {
  std::string type;
  std::string message;
  bool operator==(const ApiErrorDetail&) const = default;
};

struct ApiErrorResponse {
  std::string type;
  ApiErrorDetail error;
  bool operator==(const ApiErrorResponse&) const = default;
};

// Reads the body text; a failure carries the reader's description.
std::expected<ApiErrorResponse, std::string> read_api_error_response(std::string_view body);

}  // namespace loomi::model_api

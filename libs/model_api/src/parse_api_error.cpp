/*
 * Maps an error reply's status and body to a ClaudeError, using the message inside the body when
 * it can be read.
 */
#include "loomi/model_api/parse_api_error.hpp"

#include <string>

#include "loomi/model_api/api_error_response.hpp"

namespace loomi::model_api {

ClaudeError parse_api_error(std::uint16_t status, std::string_view body) {
  auto parsed = read_api_error_response(body);
  // Without a readable error record the raw body becomes the message, and even 401 or 429 comes
  // out as ApiStatus.
  if (!parsed) return {ClaudeError::ApiStatus{status, std::string(body)}};
  std::string message = std::move(parsed->error.message);
  switch (status) {
    case 401:
      return {ClaudeError::Authentication{std::move(message)}};
    case 429:
      return {ClaudeError::RateLimited{}};
    case 529:
      return {ClaudeError::ApiStatus{status, "Overloaded: " + message}};
    default:
      return {ClaudeError::ApiStatus{status, std::move(message)}};
  }
}

}  // namespace loomi::model_api

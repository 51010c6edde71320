/*
 * Turns the text of an error reply into a record of its outer type and the inner error's type and
 * message. The checks run from the outside in and the first failure is returned as text, so a body
 * gives a whole record or none.
 */
#include "loomi/model_api/api_error_response.hpp"

#include "json_fields.hpp"
#include "loomi/model_api/outside_json.hpp"

namespace loomi::model_api {

std::expected<ApiErrorResponse, std::string> read_api_error_response(std::string_view body) {
  auto value = read_outside_json(body);
  if (!value) return std::unexpected(value.error());
  if (!value->is_object()) return std::unexpected("error body is not an object");
  auto type = detail::required_string(*value, "type");
  if (!type) return std::unexpected(type.error());
  auto error = detail::required_value(*value, "error");
  if (!error) return std::unexpected(error.error());
  // Must come before the two reads below, which look up keys inside this value.
  if (!(*error)->is_object()) return detail::wrong_type("error", "an object");
  auto error_type = detail::required_string(**error, "type");
  if (!error_type) return std::unexpected(error_type.error());
  auto message = detail::required_string(**error, "message");
  if (!message) return std::unexpected(message.error());
  return ApiErrorResponse{
      .type = std::move(*type),
      .error = {.type = std::move(*error_type), .message = std::move(*message)}};
}

}  // namespace loomi::model_api

#pragma once

// Turning the whole body of a local model server's reply into a record. The server is outside
// the process, so deep nesting is refused before the value is built, and text after the value
// is a failure like any other malformed body.

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "loomi/json/bounded_parse.hpp"
#include "loomi/json/decode.hpp"

namespace loomi::runtimes {

// "error decoding response body: " followed by why the body is not the record.
std::string decoding_failure_text(std::string_view why);

template <class Reader>
auto decode_reply_body(std::string_view body, Reader read)
    -> std::expected<typename decltype(read(std::declval<const Json&>()))::value_type, std::string> {
  auto value = json::parse_bounded(body);
  if (!value) return std::unexpected(decoding_failure_text(value.error()));
  auto record = read(*value);
  if (!record) return std::unexpected(decoding_failure_text(record.error()));
  return std::move(*record);
}

}  // namespace loomi::runtimes

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scripted_response.hpp"

namespace loomi::fakes {

// One request as the fake server received it.
struct RecordedRequest {
  std::string method;
  std::string target;  // path and query, as sent
  std::vector<HeaderField> headers;
  std::string body;

  std::string path() const;  // target without the query
  // Case-insensitive; the first header of that name.
  std::optional<std::string> header(std::string_view name) const;
  std::size_t header_count(std::string_view name) const;
};

}  // namespace loomi::fakes

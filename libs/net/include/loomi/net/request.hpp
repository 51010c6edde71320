#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace loomi::net {

struct Header {
  std::string name;
  std::string value;
};

// Build a Request as a named variable and move it into Client::send, never as a braced
// temporary inside the co_await expression (the coroutine habit in docs/architecture.md).
struct Request {
  std::string method = "GET";
  std::string url;
  std::vector<Header> headers;
  // Sent when not empty, and always for POST, PUT and PATCH (possibly as an empty body).
  std::string body;
  // Replaces the client's total time-out for this request (redirect hops included).
  std::optional<std::chrono::milliseconds> timeout;
  // Replaces the client's cap on the decoded body for this request.
  std::optional<std::size_t> max_body_bytes;
};

// True when the two header names are the same, ignoring ASCII case.
bool header_name_equals(std::string_view a, std::string_view b);

}  // namespace loomi::net

#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace loomi::net {

struct Header {
  std::string name;
  std::string value;
};

// Build a Request as a named variable and move it into Client::send. g++ 12 miscompiles a
// braced temporary written inside a co_await expression (`co_await c.send(Request{...})`):
// the temporary is copied bitwise, so its strings end up freed through stale pointers.
struct Request {
  std::string method = "GET";
  std::string url;
  std::vector<Header> headers;
  // Sent when not empty, and always for POST, PUT and PATCH (possibly as an empty body).
  std::string body;
  // Replaces the client's total time-out for this request (redirect hops included).
  std::optional<std::chrono::milliseconds> timeout;
};

// True when the two header names are the same, ignoring ASCII case.
bool header_name_equals(std::string_view a, std::string_view b);

}  // namespace loomi::net

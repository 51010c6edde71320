#pragma once

// What the page may ask the core to send to a Jira site. The page builds every Jira request
// itself, credentials included; the core only carries it, so it keeps the carrying narrow: the
// two methods the page uses, Jira's REST v3 paths, the three headers it needs, and no credential
// over plain HTTP except to this machine (where the tests' stand-in sites live).

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "loomi/json/json.hpp"
#include "loomi/net/request.hpp"

namespace loomi::jira {

inline constexpr std::string_view rest_path_prefix = "/rest/api/3/";

// Larger request bodies are refused before anything is sent: an issue with a long description
// is a few tens of kilobytes.
inline constexpr std::size_t max_request_body_bytes = 1024 * 1024;

// The request as the page describes it: `headers` is an object of header names to text values.
// Answers the request to send, with the URL in the form the HTTP client will use, or the reason
// it is refused. Nothing in the reason repeats a header's value.
std::expected<net::Request, std::string> checked_jira_request(std::string_view method,
                                                              std::string_view url,
                                                              const Json& headers,
                                                              const std::optional<std::string>& body);

}  // namespace loomi::jira

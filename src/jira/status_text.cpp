/*
 * Maps an HTTP status code to its standard reason phrase through a constant table; the lookup
 * keeps no state and allocates nothing.
 */
#include "jira/status_text.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace loomi::jira {

namespace {

// The codes a Jira site or something in front of it answers with.
constexpr std::array<std::pair<int, std::string_view>, 29> phrases{{
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {204, "No Content"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {413, "Content Too Large"},
    {415, "Unsupported Media Type"},
    {422, "Unprocessable Content"},
    {429, "Too Many Requests"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {511, "Network Authentication Required"},
}};

}  // namespace

std::string_view status_text(int status) {
  // Scans from the front and compares the code in each pair, so the entries need no particular
  // order. 404 yields "Not Found", while an unlisted code such as 418 yields an empty view. The
  // phrases are string literals, so a returned view stays valid for the whole run.
  const auto found = std::ranges::find(phrases, status, &std::pair<int, std::string_view>::first);
  return found == phrases.end() ? std::string_view() : found->second;
}

}  // namespace loomi::jira

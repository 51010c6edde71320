/*
 * Turns request heads into RecordedRequest values and scripted responses into response heads, and
 * holds the lookups of a recorded request. Parsing works on views into the caller's text and
 * copies out what it keeps, so the result outlives that buffer. Header names keep the case they
 * were sent in; the lookups ignore case.
 */
#include "http_wire.hpp"

#include <algorithm>
#include <string>

#include "loomi/text/ascii.hpp"

namespace loomi::fakes {

namespace wire {

namespace {

// Codes without a case still get a phrase, so 418 gives "HTTP/1.1 418 Status".
const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 404:
      return "Not Found";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

}  // namespace

bool iequals(std::string_view a, std::string_view b) {
  return text::equals_ignoring_ascii_case(a, b);
}

std::optional<RecordedRequest> parse_head(std::string_view head) {
  RecordedRequest request;
  std::size_t line_end = head.find("\r\n");
  const std::string_view request_line = head.substr(0, line_end);
  const auto first_space = request_line.find(' ');
  // In "GET /a?b=1 HTTP/1.1" the spaces sit at 3 and 10, so the target is the 6 characters from 4.
  // With no space at all, npos + 1 wraps to 0 and this search fails too.
  const auto second_space = request_line.find(' ', first_space + 1);
  if (first_space == std::string_view::npos || second_space == std::string_view::npos) {
    return std::nullopt;
  }
  request.method = std::string(request_line.substr(0, first_space));
  request.target =
      std::string(request_line.substr(first_space + 1, second_space - first_space - 1));
  while (line_end != std::string_view::npos) {
    const std::size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    // On the last line line_end is npos; the oversized length is cut to what is left and the loop
    // then ends.
    const std::string_view line = head.substr(start, line_end - start);
    const auto colon = line.find(':');
    // line_end has already moved on, so skipping a line without a colon cannot loop forever.
    if (colon == std::string_view::npos) continue;
    // Splitting at the first colon keeps the port in "Host: localhost:80" as part of the value.
    request.headers.push_back(
        {std::string(text::trim_ascii_whitespace(line.substr(0, colon))), std::string(text::trim_ascii_whitespace(line.substr(colon + 1)))});
  }
  return request;
}

std::string response_head(const ScriptedResponse& response) {
  std::string head =
      "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) + "\r\n";
  for (const HeaderField& header : response.headers) {
    head += header.name + ": " + header.value + "\r\n";
  }
  if (response.framing == Framing::chunked) {
    head += "Transfer-Encoding: chunked\r\n";
  } else {
    head += "Content-Length: " +
            std::to_string(response.announced_length.value_or(response.body_size())) + "\r\n";
  }
  head += "\r\n";
  return head;
}

}  // namespace wire

// Without a '?' find gives npos and substr returns the whole target.
std::string RecordedRequest::path() const { return target.substr(0, target.find('?')); }

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const HeaderField& h : headers) {
    if (wire::iequals(h.name, name)) return h.value;
  }
  return std::nullopt;
}

std::size_t RecordedRequest::header_count(std::string_view name) const {
  return static_cast<std::size_t>(std::ranges::count_if(
      headers, [&](const HeaderField& h) { return wire::iequals(h.name, name); }));
}

}  // namespace loomi::fakes

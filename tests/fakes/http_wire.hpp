#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "recorded_request.hpp"
#include "scripted_response.hpp"

// The few bits of HTTP/1.1 text the fake server reads and writes.
namespace loomi::fakes::wire {

bool iequals(std::string_view a, std::string_view b);

// Parses a request line and header lines (the head without its closing blank line).
std::optional<RecordedRequest> parse_head(std::string_view head);

// Status line, scripted headers and the framing header, ending with the blank line.
std::string response_head(const ScriptedResponse& response);

}  // namespace loomi::fakes::wire

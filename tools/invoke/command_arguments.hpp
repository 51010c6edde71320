#pragma once

// The runner's JSON-ARGS: given on the command line, or "-" to read them from standard input,
// which other local users cannot read the way they can read a command line (/proc/PID/cmdline).

#include <expected>
#include <istream>
#include <string>
#include <string_view>

#include "loomi/json/json.hpp"

namespace loomi::invoke {

// `given` is the argument as typed ("-" for standard input). The failure is the usage message.
std::expected<Json, std::string> command_arguments(std::string_view given, std::istream& standard_input);

}  // namespace loomi::invoke

#pragma once

// One line of a runner script: {"command": NAME, "args": {...}} runs a command ("args" may be
// left out), {"wait_ms": N} waits while the events of running tasks keep printing. A line of
// only white space is skipped, so scripts may be spaced out.

#include <chrono>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "loomi/json/json.hpp"

namespace loomi::invoke {

struct ScriptCall {
  std::string command;
  Json args;
};

struct ScriptWait {
  std::chrono::milliseconds duration;
};

struct ScriptBlank {};

using ScriptStep = std::variant<ScriptCall, ScriptWait, ScriptBlank>;

// The failure says what is wrong with the line, without repeating it: a line may hold a key.
std::expected<ScriptStep, std::string> read_script_line(std::string_view line);

}  // namespace loomi::invoke

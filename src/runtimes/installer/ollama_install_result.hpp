#pragma once

// The answer of both install commands: whether it worked, which method ran, the installer's exit
// code (null when it was ended by a signal or never ran) and the last lines it wrote to each
// stream. When no installer ran, stderr_tail holds the explanation instead.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "loomi/json/json.hpp"

namespace loomi::runtimes::installer {

// How many of the last lines of each stream a result keeps.
inline constexpr std::size_t tail_line_count = 20;

struct OllamaInstallResult {
  bool success = false;
  std::string method;
  std::optional<std::int32_t> exit_code;
  std::string stdout_tail;
  std::string stderr_tail;
};

// Not successful, nothing ran, and why in stderr_tail.
OllamaInstallResult nothing_ran(std::string_view method, std::string explanation);

// The last `tail_line_count` lines, joined with a line feed and no line feed after the last.
std::string tail_of(const std::vector<std::string>& lines);

// {"success", "method", "exit_code", "stdout_tail", "stderr_tail"} in that order.
Json to_json(const OllamaInstallResult& result);

}  // namespace loomi::runtimes::installer

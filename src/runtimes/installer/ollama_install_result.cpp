/*
 * Builds the answer of the install commands: a run's lines are shortened to a tail, an attempt
 * that ran nothing carries its explanation instead, and both leave as the same JSON shape.
 */
#include "runtimes/installer/ollama_install_result.hpp"

namespace loomi::runtimes::installer {

OllamaInstallResult nothing_ran(std::string_view method, std::string explanation) {
  return OllamaInstallResult{.success = false,
                             .method = std::string(method),
                             .exit_code = std::nullopt,
                             .stdout_tail = {},
                             .stderr_tail = std::move(explanation)};
}

std::string tail_of(const std::vector<std::string>& lines) {
  const std::size_t first = lines.size() > tail_line_count ? lines.size() - tail_line_count : 0;
  std::string tail;
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (i != first) tail += '\n';
    tail += lines[i];
  }
  return tail;
}

Json to_json(const OllamaInstallResult& result) {
  Json object = Json::object();
  object["success"] = result.success;
  object["method"] = result.method;
  object["exit_code"] = result.exit_code ? Json(*result.exit_code) : Json(nullptr);
  object["stdout_tail"] = result.stdout_tail;
  object["stderr_tail"] = result.stderr_tail;
  return object;
}

}  // namespace loomi::runtimes::installer

#pragma once

// The answer of both local probes (Ollama and MLX-LM): whether a server answers, the models it
// serves, the base URL that was asked, and why not when it does not. Written with every key
// present, "error" null when there is none.

#include <optional>
#include <string>
#include <vector>

#include "loomi/json/json.hpp"

namespace loomi::runtimes {

struct LocalLlmProbeResult {
  bool running = false;
  std::vector<std::string> models;
  std::string base_url;
  std::optional<std::string> error;
};

// Not running, no models, the given reason.
LocalLlmProbeResult not_running(std::string base_url, std::string error);

// {"running", "models", "base_url", "error"} in that order.
Json to_json(const LocalLlmProbeResult& result);

}  // namespace loomi::runtimes

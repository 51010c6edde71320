#pragma once

// The answer of `local_llm_generate`: the text, the model that answered, whether the server said
// it was done, how long it took, and on failure the reason and a hint to fall back to the cloud.
// Written with every key present; "duration_ms" and "error" are null when absent.

#include <cstdint>
#include <optional>
#include <string>

#include "loomi/json/json.hpp"

namespace loomi::runtimes::ollama {

struct LocalLlmGenerateResult {
  std::string response;
  std::string model;
  bool done = false;
  std::optional<std::uint64_t> duration_ms;
  bool fallback_to_cloud = false;
  std::optional<std::string> error;
};

// {"response", "model", "done", "duration_ms", "fallback_to_cloud", "error"} in that order.
Json to_json(const LocalLlmGenerateResult& result);

}  // namespace loomi::runtimes::ollama

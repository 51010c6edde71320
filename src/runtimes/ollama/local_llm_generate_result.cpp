/*
 * Turns a generation result into JSON, with absent optionals written as null.
 */
#include "runtimes/ollama/local_llm_generate_result.hpp"

namespace loomi::runtimes::ollama {

Json to_json(const LocalLlmGenerateResult& result) {
  Json object = Json::object();
  object["response"] = result.response;
  object["model"] = result.model;
  object["done"] = result.done;
  // Tests whether a duration is present, not its value: a run of 0 ms is written as 0, not null.
  object["duration_ms"] = result.duration_ms ? Json(*result.duration_ms) : Json(nullptr);
  object["fallback_to_cloud"] = result.fallback_to_cloud;
  object["error"] = result.error ? Json(*result.error) : Json(nullptr);
  return object;
}

}  // namespace loomi::runtimes::ollama

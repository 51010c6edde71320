/*
 * Builds the record for a server that is not there and turns a probe record into JSON.
 */
#include "runtimes/local_llm_probe_result.hpp"

namespace loomi::runtimes {

LocalLlmProbeResult not_running(std::string base_url, std::string error) {
  return LocalLlmProbeResult{.running = false,
                             .models = {},
                             .base_url = std::move(base_url),
                             .error = std::move(error)};
}

Json to_json(const LocalLlmProbeResult& result) {
  Json object = Json::object();
  object["running"] = result.running;
  object["models"] = result.models;
  object["base_url"] = result.base_url;
  // Presence decides, not content: an empty reason is still written as a string, only an absent
  // one as null.
  object["error"] = result.error ? Json(*result.error) : Json(nullptr);
  return object;
}

}  // namespace loomi::runtimes

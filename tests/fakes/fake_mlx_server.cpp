/*
 * Serves GET /v1/models from a handler registered at construction; it runs on the HTTP server's
 * connection threads, so building the answer and setting the test's override share one mutex.
 */
#include "fake_mlx_server.hpp"

#include <nlohmann/json.hpp>

namespace loomi::fakes {

FakeMlxServer::FakeMlxServer(std::vector<std::string> models) : models_(std::move(models)) {
  http_.on("GET", "/v1/models", [this](const RecordedRequest&) { return this->models(); });
}

void FakeMlxServer::answer_models(ScriptedResponse response) {
  std::lock_guard lock(mutex_);
  models_override_ = std::move(response);
}

ScriptedResponse FakeMlxServer::models() const {
  std::lock_guard lock(mutex_);
  // The copy shares body_bytes_written with the stored override, as that field is a shared_ptr.
  if (models_override_) return *models_override_;
  nlohmann::json data = nlohmann::json::array();
  for (const auto& id : models_) {
    data.push_back({{"id", id}, {"object", "model"}, {"created", 1767225600}});
  }
  return ScriptedResponse::text(200, nlohmann::json{{"object", "list"}, {"data", data}}.dump(),
                                "application/json");
}

}  // namespace loomi::fakes

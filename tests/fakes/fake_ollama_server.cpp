/*
 * Answers the two Ollama routes with JSON built per request from a list of pulled model names. The
 * constructor binds each route to a member function, which the HTTP server calls on a connection
 * thread. Test code may change the list or set an override meanwhile, so setters and handlers take
 * the same mutex. An override, once set, wins over the list and over the checks of the request.
 */
#include "fake_ollama_server.hpp"

#include <nlohmann/json.hpp>

namespace loomi::fakes {

namespace {

ScriptedResponse json_response(int status, const nlohmann::json& body) {
  return ScriptedResponse::text(status, body.dump(), "application/json; charset=utf-8");
}

}  // namespace

FakeOllamaServer::FakeOllamaServer(std::vector<std::string> models) : models_(std::move(models)) {
  http_.on("GET", "/api/tags", [this](const RecordedRequest&) { return tags(); });
  http_.on("POST", "/api/generate", [this](const RecordedRequest& request) { return generate(request); });
}

void FakeOllamaServer::set_models(std::vector<std::string> models) {
  std::lock_guard lock(mutex_);
  models_ = std::move(models);
}

void FakeOllamaServer::answer_tags(ScriptedResponse response) {
  std::lock_guard lock(mutex_);
  tags_override_ = std::move(response);
}

void FakeOllamaServer::answer_generate(ScriptedResponse response) {
  std::lock_guard lock(mutex_);
  generate_override_ = std::move(response);
}

std::string FakeOllamaServer::generate_reply(const std::string& model, const std::string& response) {
  return nlohmann::json{{"model", model},
                        {"created_at", "2026-01-01T00:00:00Z"},
                        {"response", response},
                        {"done", true},
                        {"done_reason", "stop"},
                        {"total_duration", 123456789},
                        {"eval_count", 7}}
      .dump();
}

ScriptedResponse FakeOllamaServer::tags() const {
  std::lock_guard lock(mutex_);
  if (tags_override_) return *tags_override_;
  // The keys a real server adds beside the name, so readers are seen to ignore them.
  nlohmann::json models = nlohmann::json::array();
  for (const auto& name : models_) {
    models.push_back({{"name", name},
                      {"model", name},
                      {"modified_at", "2026-01-01T00:00:00Z"},
                      {"size", 4661224676ULL},
                      {"digest", "sha256:0"},
                      {"details", {{"family", "llama"}, {"quantization_level", "Q4_0"}}}});
  }
  return json_response(200, {{"models", models}});
}

ScriptedResponse FakeOllamaServer::generate(const RecordedRequest& request) const {
  std::lock_guard lock(mutex_);
  // Looked at before the body is parsed, so even a malformed request gets the override.
  if (generate_override_) return *generate_override_;
  // With exceptions off, broken JSON parses to a discarded value, which is not an object and so
  // ends in the 400 below.
  const auto body = nlohmann::json::parse(request.body, nullptr, false);
  // The order matters: indexing a const object by a missing key is undefined, so contains comes
  // first.
  if (!body.is_object() || !body.contains("model") || !body["model"].is_string()) {
    return json_response(400, {{"error", "model is required"}});
  }
  const std::string model = body["model"];
  bool pulled = false;
  // Names must match exactly: with "llama3:8b" listed, a request for "llama3" gets the 404.
  for (const auto& name : models_) pulled = pulled || name == model;
  if (!pulled) {
    return json_response(404, {{"error", "model '" + model + "' not found, try pulling it first"}});
  }
  // Without a prompt the reply is just "You said: ".
  const std::string prompt = body.value("prompt", "");
  return ScriptedResponse::text(200, generate_reply(model, "You said: " + prompt),
                                "application/json; charset=utf-8");
}

}  // namespace loomi::fakes

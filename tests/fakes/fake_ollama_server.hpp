#pragma once

// A loopback stand-in for a local Ollama server, on FakeHttpServer. By default it behaves like a
// real one with the models it is given: /api/tags lists them, /api/generate answers a pulled
// model (echoing the prompt) and 404s any other. Either path can be told to answer something
// else instead (a status, a broken body, silence) to show how the client copes.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fake_http_server.hpp"

namespace loomi::fakes {

class FakeOllamaServer {
 public:
  explicit FakeOllamaServer(std::vector<std::string> models = {});

  std::string base_url() const { return http_.base_url(); }
  FakeHttpServer& http() { return http_; }

  void set_models(std::vector<std::string> models);
  // Every later request of the path gets `response` instead of the usual answer.
  void answer_tags(ScriptedResponse response);
  void answer_generate(ScriptedResponse response);

  // The usual answer to a generate request: {"model", "created_at", "response", "done", ...}.
  static std::string generate_reply(const std::string& model, const std::string& response);

 private:
  ScriptedResponse tags() const;
  ScriptedResponse generate(const RecordedRequest& request) const;

  mutable std::mutex mutex_;
  std::vector<std::string> models_;
  std::optional<ScriptedResponse> tags_override_;
  std::optional<ScriptedResponse> generate_override_;
  FakeHttpServer http_;  // last: stops serving before the state above goes away
};

}  // namespace loomi::fakes

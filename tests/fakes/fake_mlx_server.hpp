#pragma once

// A loopback stand-in for a local MLX-LM server (mlx_lm.server), on FakeHttpServer: /v1/models
// lists the models it is given in the OpenAI style, unless told to answer something else.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fake_http_server.hpp"

namespace loomi::fakes {

class FakeMlxServer {
 public:
  explicit FakeMlxServer(std::vector<std::string> models = {});

  std::string base_url() const { return http_.base_url(); }
  FakeHttpServer& http() { return http_; }

  // Every later request of /v1/models gets `response` instead of the model list.
  void answer_models(ScriptedResponse response);

 private:
  ScriptedResponse models() const;

  mutable std::mutex mutex_;
  std::vector<std::string> models_;
  std::optional<ScriptedResponse> models_override_;
  FakeHttpServer http_;  // last: stops serving before the state above goes away
};

}  // namespace loomi::fakes

#pragma once

// The model list an MLX-LM server answers on /v1/models, in the OpenAI style:
// {"data": [{"id": ...}, ...]}. Other keys are ignored; a missing or null "data" or "id" is a
// failure naming the key.

#include <string>
#include <vector>

#include "loomi/json/decode.hpp"
#include "loomi/json/json.hpp"

namespace loomi::runtimes::mlx {

struct MlxModelInfo {
  std::string id;
};

struct ModelsResponse {
  std::vector<MlxModelInfo> data;
};

json::Decoded<ModelsResponse> read_models_response(const Json& value);

}  // namespace loomi::runtimes::mlx

namespace loomi::json {

template <>
struct Decoder<runtimes::mlx::MlxModelInfo> {
  static Decoded<runtimes::mlx::MlxModelInfo> decode(const Json& value);
};

}  // namespace loomi::json

#pragma once

// What an Ollama server is sent and answers: the body of /api/generate and its reply, and the
// model list of /api/tags. One writer for the request, one reader per reply; readers ignore
// unknown keys and fail, naming the key, when a required one is missing or null.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "loomi/json/decode.hpp"
#include "loomi/json/json.hpp"

namespace loomi::runtimes::ollama {

struct GenerateRequest {
  std::string model;
  std::string prompt;
  bool stream = false;
};

struct GenerateResponse {
  std::string response;
  bool done = false;
  std::optional<std::string> model;
  std::optional<std::uint64_t> total_duration;
};

struct ModelInfo {
  std::string name;
  std::optional<std::uint64_t> size;
};

struct TagsResponse {
  std::vector<ModelInfo> models;
};

// {"model": ..., "prompt": ..., "stream": false}, in that order.
Json to_json(const GenerateRequest& request);

json::Decoded<GenerateResponse> read_generate_response(const Json& value);
json::Decoded<TagsResponse> read_tags_response(const Json& value);

}  // namespace loomi::runtimes::ollama

namespace loomi::json {

template <>
struct Decoder<runtimes::ollama::ModelInfo> {
  static Decoded<runtimes::ollama::ModelInfo> decode(const Json& value);
};

}  // namespace loomi::json

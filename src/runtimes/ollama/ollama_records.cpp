/*
 * Converts between JSON and the records exchanged with an Ollama server. Each reader first insists
 * on an object, then fills a local record field by field, and hands back either the whole record
 * or the first failure's text, never a half-filled record. The elements of the model list are read
 * by the Decoder specialisation at the end.
 */
#include "runtimes/ollama/ollama_records.hpp"

#include "loomi/json/decode.hpp"

namespace loomi::runtimes::ollama {

using json::read_into;

Json to_json(const GenerateRequest& request) {
  Json object = Json::object();
  object["model"] = request.model;
  object["prompt"] = request.prompt;
  // Ollama streams its reply when this key is absent, so it is written even when false.
  object["stream"] = request.stream;
  return object;
}

json::Decoded<GenerateResponse> read_generate_response(const Json& value) {
  if (auto object = json::expect_object(value); !object) return std::unexpected(object.error());
  GenerateResponse reply;
  std::string failure;
  // The chain stops at the first field that fails, so `failure` holds that field's reason and the
  // later keys are not read.
  const bool read = read_into(value, "response", reply.response, failure) &&
                    read_into(value, "done", reply.done, failure) &&
                    read_into(value, "model", reply.model, failure) &&
                    read_into(value, "total_duration", reply.total_duration, failure);
  if (!read) return std::unexpected(std::move(failure));
  return reply;
}

json::Decoded<TagsResponse> read_tags_response(const Json& value) {
  if (auto object = json::expect_object(value); !object) return std::unexpected(object.error());
  TagsResponse reply;
  std::string failure;
  if (!read_into(value, "models", reply.models, failure)) return std::unexpected(std::move(failure));
  return reply;
}

}  // namespace loomi::runtimes::ollama

namespace loomi::json {

Decoded<runtimes::ollama::ModelInfo> Decoder<runtimes::ollama::ModelInfo>::decode(const Json& value) {
  if (auto object = expect_object(value); !object) return std::unexpected(object.error());
  runtimes::ollama::ModelInfo model;
  std::string failure;
  if (!read_into(value, "name", model.name, failure) ||
      !read_into(value, "size", model.size, failure)) {
    return std::unexpected(std::move(failure));
  }
  return model;
}

}  // namespace loomi::json

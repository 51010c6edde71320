/*
 * Turns the answers of the engine's commands into JSON objects and their JSON arguments into
 * records. Each decoder first insists on an object, then reads the keys in turn into a fresh
 * record, and gives back either the whole record or the first failure, never a half-filled record.
 */
#include "engine/engine_records.hpp"

namespace loomi::engine {

Json to_json(const InitResult& result) {
  Json object = Json::object();
  object["status"] = result.status;
  object["version"] = result.version;
  object["model"] = result.model;
  // True goes with the status "ok" and false with "needs_api_key"; when a key is set but the
  // client cannot be built, run_initialize answers with an error instead of this record.
  object["configured"] = result.configured;
  return object;
}

Json to_json(const EngineStatus& status) {
  Json object = Json::object();
  object["initialized"] = status.initialized;
  object["model"] = status.model;
  object["api_base"] = status.api_base;
  object["active_queries"] = status.active_queries;
  return object;
}

Json to_json(const QueryResult& result) {
  Json object = Json::object();
  object["query_id"] = result.query_id;
  // Also the answer for a query stopped before its reply began; there only the "stream_complete"
  // chunk tells of the stop.
  object["status"] = "streaming";
  object["text"] = nullptr;
  return object;
}

}  // namespace loomi::engine

namespace loomi::json {

Decoded<engine::InitParams> Decoder<engine::InitParams>::decode(const Json& value) {
  if (auto object = expect_object(value); !object) return std::unexpected(object.error());
  engine::InitParams params;
  std::string failure;
  const bool read = read_into(value, "api_key", params.api_key, failure) &&
                    read_into(value, "api_base", params.api_base, failure) &&
                    read_into(value, "model", params.model, failure) &&
                    read_into(value, "max_tokens", params.max_tokens, failure) &&
                    read_into(value, "workspace_path", params.workspace_path, failure);
  if (!read) return std::unexpected(std::move(failure));
  return params;
}

Decoded<engine::QueryParams> Decoder<engine::QueryParams>::decode(const Json& value) {
  if (auto object = expect_object(value); !object) return std::unexpected(object.error());
  engine::QueryParams params;
  std::string failure;
  // A blank prompt passes here; run_query refuses it before taking the engine's lock.
  const bool read = read_into(value, "prompt", params.prompt, failure) &&
                    read_into(value, "model", params.model, failure) &&
                    read_into(value, "max_tokens", params.max_tokens, failure) &&
                    read_into(value, "system_prompt", params.system_prompt, failure) &&
                    read_into(value, "conversation", params.conversation, failure);
  if (!read) return std::unexpected(std::move(failure));
  return params;
}

}  // namespace loomi::json

/*
 * Decodes the model list, checking at each level that the value is an object before its key is
 * read. A failure is returned as text rather than thrown.
 */
#include "runtimes/mlx/mlx_records.hpp"

#include "loomi/json/decode.hpp"

namespace loomi::runtimes::mlx {

using json::read_into;

json::Decoded<ModelsResponse> read_models_response(const Json& value) {
  if (auto object = json::expect_object(value); !object) return std::unexpected(object.error());
  ModelsResponse reply;
  std::string failure;
  // read_into reports through its result and puts the reason in failure, which is moved out only
  // when it returns false.
  if (!read_into(value, "data", reply.data, failure)) return std::unexpected(std::move(failure));
  return reply;
}

}  // namespace loomi::runtimes::mlx

namespace loomi::json {

Decoded<runtimes::mlx::MlxModelInfo> Decoder<runtimes::mlx::MlxModelInfo>::decode(const Json& value) {
  if (auto object = expect_object(value); !object) return std::unexpected(object.error());
  runtimes::mlx::MlxModelInfo model;
  std::string failure;
  if (!read_into(value, "id", model.id, failure)) return std::unexpected(std::move(failure));
  return model;
}

}  // namespace loomi::json

// The record readers meet text from the service: whatever it holds, they must answer a record or
// a failure, never crash and never throw. A record they do answer must hold what the text said.
//
// The input is the text of one JSON value. The error-body reader reads it as a whole body; the
// other readers read the value and every value directly inside it, and each event that carries
// JSON data reads it as that event's frame.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "check_failure.hpp"
#include "loomi/model_api/api_error_response.hpp"
#include "loomi/model_api/content_block.hpp"
#include "loomi/model_api/frame_to_event.hpp"
#include "loomi/model_api/outside_json.hpp"
#include "loomi/model_api/stream_event.hpp"
#include "loomi/model_api/usage_info.hpp"

namespace loomi::fuzz {
namespace {

using namespace loomi::model_api;

void check_error_response(std::string_view body, const Json* value) {
  const auto response = read_api_error_response(body);
  if (!response) return;
  if (value == nullptr) fail_check("an error body was read from text that is not JSON", body);
  const Json& error = value->at("error");
  if (response->type != value->at("type").get<std::string>() ||
      response->error.type != error.at("type").get<std::string>() ||
      response->error.message != error.at("message").get<std::string>()) {
    fail_check("an error body was read with other strings than it holds", body);
  }
}

void check_content_block(const Json& value) {
  const auto block = read_content_block(value);
  if (block && tag_of(*block) != value.at("type").get<std::string>()) {
    fail_check("a content block was read as another kind", value.dump());
  }
}

void check_usage(const Json& value) {
  const auto usage = read_usage_info(value);
  if (usage && (usage->input_tokens != value.at("input_tokens").get<std::uint64_t>() ||
                usage->output_tokens != value.at("output_tokens").get<std::uint64_t>())) {
    fail_check("a usage record was read with other counts than it holds", value.dump());
  }
}

void check_tool_result_content(const Json& value) {
  const auto content = read_tool_result_content(value);
  if (!content) return;
  const auto* blocks = std::get_if<std::vector<ContentBlock>>(&content->value);
  if (value.is_string() != (blocks == nullptr) ||
      (blocks != nullptr && blocks->size() != value.size())) {
    fail_check("tool result content was read as another shape", value.dump());
  }
}

void check_readers_of(const Json& value) {
  check_content_block(value);
  check_usage(value);
  check_tool_result_content(value);
  (void)read_content_delta(value);
}

void check_event_frames(std::string_view text) {
  static constexpr std::string_view names[] = {"message_start", "message_delta",
                                               "content_block_start", "content_block_delta",
                                               "content_block_stop", "error"};
  for (const std::string_view name : names) {
    const auto event = frame_to_event(SseFrame{std::string(name), std::string(text)});
    if (event && event_name_of(*event) != name) {
      fail_check("a frame became an event of another name", std::string(name));
    }
  }
}

void check_records(std::string_view text) {
  const auto value = read_outside_json(text);
  check_error_response(text, value ? &*value : nullptr);
  check_event_frames(text);
  if (!value) return;
  check_readers_of(*value);
  if (value->is_structured()) {
    for (const Json& inner : *value) check_readers_of(inner);
  }
}

}  // namespace
}  // namespace loomi::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    loomi::fuzz::check_records(text);
  } catch (const std::exception& thrown) {
    loomi::fuzz::fail_check("a record reader threw", thrown.what());
  }
  return 0;
}

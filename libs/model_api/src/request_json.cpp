/*
 * Turns a message request into the JSON text of its body. to_json_value builds the tree in
 * nlohmann::json, whose objects keep their keys sorted, so the order in which a caller inserted
 * keys does not change the text. write_request_body then writes it out and turns the library's
 * exceptions into an error text. Optional settings that are unset are left out of the body, not
 * written as null.
 */
#include "loomi/model_api/request_json.hpp"

#include <charconv>
#include <cmath>
#include <utility>

namespace loomi::model_api {
namespace {

// Caller-built values (message content, tool schemas) arrive in the insertion-ordered Json of
// the rest of the program; on the wire their keys are sorted like everything else.
nlohmann::json sorted(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      nlohmann::json object = nlohmann::json::object();
      // Sorting reaches every depth through the recursion: {"b":1,"a":{"d":2,"c":3}} is written as
      // {"a":{"c":3,"d":2},"b":1}. Arrays below keep their order, since there it carries meaning.
      for (const auto& [key, member] : value.items()) object[key] = sorted(member);
      return object;
    }
    case Json::value_t::array: {
      nlohmann::json array = nlohmann::json::array();
      for (const auto& element : value) array.push_back(sorted(element));
      return array;
    }
    case Json::value_t::string:
      return value.get<std::string>();
    case Json::value_t::boolean:
      return value.get<bool>();
    // Signed and unsigned integers are copied through their own types, so a value above the signed
    // 64-bit maximum does not turn negative.
    case Json::value_t::number_integer:
      return value.get<std::int64_t>();
    case Json::value_t::number_unsigned:
      return value.get<std::uint64_t>();
    case Json::value_t::number_float:
      return value.get<double>();
    case Json::value_t::binary:
      return nlohmann::json::binary(value.get_binary());
    case Json::value_t::null:
    case Json::value_t::discarded:
      break;
  }
  return nullptr;
}

// A 32-bit setting such as 0.7 is written as 0.7, not as the double nearest the float
// (0.699999988079071): the shortest text that reads back as the same float, taken as a double.
double as_written(float value) {
  // Infinity and NaN have no JSON number form; they pass through unchanged, and dump writes them
  // as null.
  if (!std::isfinite(value)) return value;
  // The shortest text of a float, sign and exponent included, fits well within 32 characters, so
  // to_chars does not run out of room.
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);
  double widened = value;
  // For 0.7f the text is "0.7", which reads back as the double 0.7, and dump then writes 0.7.
  std::from_chars(text, written.ptr, widened);
  return widened;
}

// The double braces make an object with one key; single braces would make a two-element array.
nlohmann::json cache_control_value(const CacheControl& control) { return {{"type", control.type}}; }

nlohmann::json system_value(const SystemPrompt& system) {
  // A plain text prompt stays a JSON string; only the block form becomes an array, where each
  // block can carry its own cache_control.
  if (const auto* text = std::get_if<std::string>(&system.value)) return *text;
  nlohmann::json blocks = nlohmann::json::array();
  for (const SystemBlock& block : std::get<std::vector<SystemBlock>>(system.value)) {
    nlohmann::json object = {{"type", block.type}, {"text", block.text}};
    if (block.cache_control) object["cache_control"] = cache_control_value(*block.cache_control);
    blocks.push_back(std::move(object));
  }
  return blocks;
}

nlohmann::json tool_value(const ApiToolDefinition& tool) {
  nlohmann::json object = {{"name", tool.name},
                           {"description", tool.description},
                           {"input_schema", sorted(tool.input_schema)}};
  if (tool.cache_control) object["cache_control"] = cache_control_value(*tool.cache_control);
  return object;
}

}  // namespace

nlohmann::json to_json_value(const CreateMessageRequest& request) {
  nlohmann::json messages = nlohmann::json::array();
  for (const ApiMessage& message : request.messages) {
    messages.push_back({{"role", message.role}, {"content", sorted(message.content)}});
  }
  nlohmann::json body = {{"model", request.model},
                         {"max_tokens", request.max_tokens},
                         {"messages", std::move(messages)},
                         {"stream", request.stream}};
  if (request.system) body["system"] = system_value(*request.system);
  // A list that is set but empty is still written, as [], which differs from leaving the key out.
  if (request.tools) {
    nlohmann::json tools = nlohmann::json::array();
    for (const ApiToolDefinition& tool : *request.tools) tools.push_back(tool_value(tool));
    body["tools"] = std::move(tools);
  }
  // Both float settings go through as_written; top_k needs no such care.
  if (request.temperature) body["temperature"] = as_written(*request.temperature);
  if (request.top_p) body["top_p"] = as_written(*request.top_p);
  if (request.top_k) body["top_k"] = *request.top_k;
  if (request.stop_sequences) body["stop_sequences"] = *request.stop_sequences;
  if (request.thinking) {
    body["thinking"] = {{"type", request.thinking->type},
                        {"budget_tokens", request.thinking->budget_tokens}};
  }
  return body;
}

std::expected<std::string, std::string> write_request_body(const CreateMessageRequest& request) {
  try {
    // dump throws on a string that is not valid UTF-8, so bad text in a message surfaces here as
    // an error and not as an exception.
    return to_json_value(request).dump();
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

}  // namespace loomi::model_api

#pragma once

// The request body of POST /v1/messages. These records are only ever written (see
// request_json.hpp); an absent optional field is left out of the body, never sent as null.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "loomi/json/json.hpp"

namespace loomi::model_api {

struct CacheControl {
  std::string type;
  bool operator==(const CacheControl&) const = default;
};

struct ApiMessage {
  std::string role;  // the application sends "user"
  // Passed through as given: a string for plain text, or the array of content objects a caller
  // builds.
  Json content;
  bool operator==(const ApiMessage&) const = default;
};

struct SystemBlock {
  std::string type;
  std::string text;
  std::optional<CacheControl> cache_control;
  bool operator==(const SystemBlock&) const = default;
};

// Written without a tag: a plain string, or an array of blocks.
struct SystemPrompt {
  std::variant<std::string, std::vector<SystemBlock>> value;
  bool operator==(const SystemPrompt&) const = default;
};

struct ThinkingConfig {
  std::string type;
  std::uint32_t budget_tokens = 0;
  bool operator==(const ThinkingConfig&) const = default;
};

struct ApiToolDefinition {
  std::string name;
  std::string description;
  Json input_schema;
  std::optional<CacheControl> cache_control;
  bool operator==(const ApiToolDefinition&) const = default;
};

struct CreateMessageRequest {
  std::string model;
  std::uint32_t max_tokens = 0;
  std::vector<ApiMessage> messages;
  std::optional<SystemPrompt> system;
  std::optional<std::vector<ApiToolDefinition>> tools;
  std::optional<float> temperature;
  std::optional<float> top_p;
  std::optional<std::uint32_t> top_k;
  std::optional<std::vector<std::string>> stop_sequences;
  bool stream = false;
  std::optional<ThinkingConfig> thinking;
  bool operator==(const CreateMessageRequest&) const = default;
};

}  // namespace loomi::model_api

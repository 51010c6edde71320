#pragma once

// A block of reply content, tagged by its "type" key. Only ever read (from the data of
// content_block_start events); an unknown or missing tag fails the whole block, unknown keys are
// ignored, and an explicit null in an optional field reads as absent.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "loomi/json/json.hpp"

namespace loomi::model_api {

// Images and documents share this shape.
struct MediaSource {
  std::string type;
  std::optional<std::string> media_type;
  std::optional<std::string> data;
  std::optional<std::string> url;
  bool operator==(const MediaSource&) const = default;
};
using ImageSource = MediaSource;
using DocumentSource = MediaSource;

struct CitationsConfig {
  bool enabled = false;
  bool operator==(const CitationsConfig&) const = default;
};

struct ContentBlock;

// Untagged: a string, or a list of blocks read by the same rules as ContentBlock.
struct ToolResultContent {
  std::variant<std::string, std::vector<ContentBlock>> value;
  bool operator==(const ToolResultContent&) const;
};

struct ContentBlock {
  struct Text {
    std::string text;
    bool operator==(const Text&) const = default;
  };
  struct Image {
    ImageSource source;
    bool operator==(const Image&) const = default;
  };
  struct ToolUse {
    std::string id;
    std::string name;
    Json input;
    bool operator==(const ToolUse&) const = default;
  };
  struct ToolResult {
    std::string tool_use_id;
    std::optional<ToolResultContent> content;
    std::optional<bool> is_error;
    bool operator==(const ToolResult&) const = default;
  };
  struct Thinking {
    std::string thinking;
    std::string signature;
    bool operator==(const Thinking&) const = default;
  };
  struct RedactedThinking {
    std::string data;
    bool operator==(const RedactedThinking&) const = default;
  };
  struct Document {
    DocumentSource source;
    std::optional<std::string> title;
    std::optional<std::string> context;
    std::optional<CitationsConfig> citations;
    bool operator==(const Document&) const = default;
  };

  std::variant<Text, Image, ToolUse, ToolResult, Thinking, RedactedThinking, Document> value;
  bool operator==(const ContentBlock&) const = default;
};

// The tag the block is read from: "text", "image", "tool_use", "tool_result", "thinking",
// "redacted_thinking" or "document".
std::string_view tag_of(const ContentBlock& block);

std::expected<ContentBlock, std::string> read_content_block(const Json& value);

// Fails with "data did not match any variant of untagged enum ToolResultContent" when the value
// is neither a string nor a list of readable blocks.
std::expected<ToolResultContent, std::string> read_tool_result_content(const Json& value);

}  // namespace loomi::model_api

#pragma once

// The typed events of a streamed reply, as the rest of the program sees them.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "loomi/json/json.hpp"
#include "loomi/model_api/content_block.hpp"
#include "loomi/model_api/usage_info.hpp"

namespace loomi::model_api {

// The "delta" of a content_block_delta event, tagged by its "type" key.
struct ContentDelta {
  struct TextDelta {
    std::string text;
    bool operator==(const TextDelta&) const = default;
  };
  struct InputJsonDelta {
    std::string partial_json;
    bool operator==(const InputJsonDelta&) const = default;
  };
  struct ThinkingDelta {
    std::string thinking;
    bool operator==(const ThinkingDelta&) const = default;
  };
  struct SignatureDelta {
    std::string signature;
    bool operator==(const SignatureDelta&) const = default;
  };

  std::variant<TextDelta, InputJsonDelta, ThinkingDelta, SignatureDelta> value;
  bool operator==(const ContentDelta&) const = default;
};

// A missing or unknown tag, or a missing field, fails; unknown keys are ignored.
std::expected<ContentDelta, std::string> read_content_delta(const Json& value);

struct StreamEvent {
  struct MessageStart {
    std::string id;
    std::string model;
    UsageInfo usage;
    bool operator==(const MessageStart&) const = default;
  };
  struct ContentBlockStart {
    std::uint64_t index = 0;
    ContentBlock content_block;
    bool operator==(const ContentBlockStart&) const = default;
  };
  struct ContentBlockDelta {
    std::uint64_t index = 0;
    ContentDelta delta;
    bool operator==(const ContentBlockDelta&) const = default;
  };
  struct ContentBlockStop {
    std::uint64_t index = 0;
    bool operator==(const ContentBlockStop&) const = default;
  };
  struct MessageDelta {
    std::optional<std::string> stop_reason;
    std::optional<UsageInfo> usage;
    bool operator==(const MessageDelta&) const = default;
  };
  struct MessageStop {
    bool operator==(const MessageStop&) const = default;
  };
  // Also made by the client when a stream breaks off (error_type "stream_error").
  struct Error {
    std::string error_type;
    std::string message;
    bool operator==(const Error&) const = default;
  };
  struct Ping {
    bool operator==(const Ping&) const = default;
  };

  std::variant<MessageStart, ContentBlockStart, ContentBlockDelta, ContentBlockStop, MessageDelta,
               MessageStop, Error, Ping>
      value;
  bool operator==(const StreamEvent&) const = default;
};

// The event name each variant comes from ("message_start" ... "ping").
std::string_view event_name_of(const StreamEvent& event);

}  // namespace loomi::model_api

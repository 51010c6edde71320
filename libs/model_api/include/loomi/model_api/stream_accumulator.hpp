#pragma once

// Folds the events of one streamed reply into the finished message. The owner feeds every event
// in arrival order and reads the fields once the stream has ended.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "loomi/model_api/content_block.hpp"
#include "loomi/model_api/stream_event.hpp"
#include "loomi/model_api/usage_info.hpp"

namespace loomi::model_api {

// A block still receiving deltas. Only text, tool use and thinking blocks are gathered; other
// kinds never reach `content`.
struct PartialBlock {
  struct Text {
    std::string text;
    bool operator==(const Text&) const = default;
  };
  struct ToolUse {
    std::string id;
    std::string name;
    std::string partial_json;  // the tool input as received so far
    bool operator==(const ToolUse&) const = default;
  };
  struct Thinking {
    std::string thinking;
    std::string signature;
    bool operator==(const Thinking&) const = default;
  };

  std::variant<Text, ToolUse, Thinking> value;
  bool operator==(const PartialBlock&) const = default;
};

class StreamAccumulator {
 public:
  // Never fails: events that do not fit what is held change nothing.
  void on_event(const StreamEvent& event);

  std::vector<ContentBlock> content;  // in the order the blocks stopped, not by index
  std::optional<std::string> id;
  std::optional<std::string> model;
  std::optional<std::string> stop_reason;
  std::map<std::uint64_t, PartialBlock> partial_blocks;  // started, not yet stopped
  UsageInfo usage;

 private:
  void start_block(const StreamEvent::ContentBlockStart& start);
  void apply_delta(const StreamEvent::ContentBlockDelta& delta);
  void stop_block(const StreamEvent::ContentBlockStop& stop);
};

}  // namespace loomi::model_api

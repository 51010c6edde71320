#pragma once

// Groups the lines of an event stream into frames. Only the "event:" and "data:" fields are
// kept; comments, "id:", "retry:" and anything else are ignored. An empty line ends a frame.

#include <optional>
#include <string>
#include <string_view>

namespace loomi::model_api {

struct SseFrame {
  std::optional<std::string> event;
  std::string data;
  bool operator==(const SseFrame&) const = default;
};

class SseLineParser {
 public:
  // The frame this line completes, if any. `line` holds no line feed and no trailing carriage
  // return (the splitter removed them).
  std::optional<SseFrame> feed_line(std::string_view line);

 private:
  std::string data_;
  std::optional<std::string> event_;
};

}  // namespace loomi::model_api

#pragma once

// Groups the lines of an event stream into frames. Only the "event:" and "data:" fields are
// kept; comments, "id:", "retry:" and anything else are ignored. An empty line ends a frame.

#include <optional>
#include <string>
#include <string_view>

namespace loomi::model_api {

// A frame as the parser still holds it: views into its own buffers or into the lines it was
// given. Valid until the parser is next called.
struct SseFrameView {
  std::optional<std::string_view> event;
  std::string_view data;
};

struct SseFrame {
  std::optional<std::string> event;
  std::string data;
  bool operator==(const SseFrame&) const = default;

  SseFrameView view() const {
    return {event ? std::optional<std::string_view>(*event) : std::nullopt, data};
  }
};

class SseLineParser {
 public:
  // The frame this line completes, if any. `line` holds no line feed and no trailing carriage
  // return (the splitter removed them).
  std::optional<SseFrame> feed_line(std::string_view line);

  // The same without copying: a frame of one data line is handed on as a view of that line, so
  // the lines given must stay valid until the frame ends or until keep_lines() is called.
  std::optional<SseFrameView> feed_line_in_place(std::string_view line);

  // Copies into the parser whatever it still holds as a view of a line, so that those lines may
  // go away.
  void keep_lines();

 private:
  std::string_view data() const { return data_in_buffer_ ? data_buffer_ : data_line_; }

  std::string event_;
  bool has_event_ = false;
  // The data is either a view of its only line, or, once it joins lines or had to be kept, the
  // buffer. The buffers keep their capacity from frame to frame.
  std::string_view data_line_;
  std::string data_buffer_;
  bool data_in_buffer_ = false;
};

}  // namespace loomi::model_api

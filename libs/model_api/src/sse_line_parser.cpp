#include "loomi/model_api/sse_line_parser.hpp"

#include "unicode_whitespace.hpp"

namespace loomi::model_api {

std::optional<SseFrameView> SseLineParser::feed_line_in_place(std::string_view line) {
  if (line.empty()) {
    if (data().empty() && !has_event_) return std::nullopt;
    // The buffers are left as they are: the view handed on points into them until the next line.
    SseFrameView frame{has_event_ ? std::optional<std::string_view>(event_) : std::nullopt, data()};
    has_event_ = false;
    data_line_ = {};
    data_in_buffer_ = false;
    return frame;
  }
  // Neither field name fits in fewer than five bytes.
  if (line.size() < 5) return std::nullopt;
  if (line.starts_with("event:")) {
    // A later event line in the same frame replaces the earlier one.
    event_.assign(detail::trim_unicode_whitespace(line.substr(6)));
    has_event_ = true;
  } else if (line.starts_with("data:")) {
    const std::string_view value = detail::trim_unicode_whitespace(line.substr(5));
    // Lines join with a line feed; an empty value adds nothing while the data is still empty.
    if (data().empty()) {
      data_line_ = value;
      data_in_buffer_ = false;
    } else {
      keep_lines();
      data_buffer_ += '\n';
      data_buffer_ += value;
    }
  }
  return std::nullopt;
}

void SseLineParser::keep_lines() {
  if (data_in_buffer_ || data_line_.empty()) return;
  data_buffer_.assign(data_line_);
  data_line_ = {};
  data_in_buffer_ = true;
}

std::optional<SseFrame> SseLineParser::feed_line(std::string_view line) {
  const auto frame = feed_line_in_place(line);
  if (!frame) {
    keep_lines();
    return std::nullopt;
  }
  return SseFrame{frame->event ? std::optional<std::string>(*frame->event) : std::nullopt,
                  std::string(frame->data)};
}

}  // namespace loomi::model_api

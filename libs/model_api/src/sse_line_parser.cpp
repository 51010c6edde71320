#include "loomi/model_api/sse_line_parser.hpp"

#include <utility>

#include "unicode_whitespace.hpp"

namespace loomi::model_api {

std::optional<SseFrame> SseLineParser::feed_line(std::string_view line) {
  if (line.empty()) {
    if (data_.empty() && !event_) return std::nullopt;
    SseFrame frame{std::move(event_), std::move(data_)};
    event_.reset();
    data_.clear();
    return frame;
  }
  // Neither field name fits in fewer than five bytes.
  if (line.size() < 5) return std::nullopt;
  if (line.starts_with("event:")) {
    // A later event line in the same frame replaces the earlier one.
    event_ = std::string(detail::trim_unicode_whitespace(line.substr(6)));
  } else if (line.starts_with("data:")) {
    const std::string_view value = detail::trim_unicode_whitespace(line.substr(5));
    // Lines join with a line feed; an empty value adds nothing while the data is still empty.
    if (!data_.empty()) data_ += '\n';
    data_ += value;
  }
  return std::nullopt;
}

}  // namespace loomi::model_api

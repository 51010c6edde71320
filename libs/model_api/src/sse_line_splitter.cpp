#include "loomi/model_api/sse_line_splitter.hpp"

namespace loomi::model_api {

void SseLineSplitter::feed(std::string_view bytes, const LineHandler& on_line) {
  // Everything already pending was searched when it arrived and held no line feed.
  std::size_t search_from = pending_.size();
  decoder_.decode(bytes, pending_);
  std::size_t line_start = 0;
  while (true) {
    const std::size_t line_feed = pending_.find('\n', search_from);
    const std::size_t searched_to =
        line_feed == std::string::npos ? pending_.size() : line_feed + 1;
    scanned_bytes_ += searched_to - search_from;
    if (line_feed == std::string::npos) break;
    std::string_view line(pending_.data() + line_start, line_feed - line_start);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    on_line(line);
    line_start = line_feed + 1;
    search_from = line_start;
  }
  // What is left started after a line feed in this piece, so moving it costs no more than the
  // piece itself.
  pending_.erase(0, line_start);
}

}  // namespace loomi::model_api

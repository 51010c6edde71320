#include "loomi/model_api/sse_line_splitter.hpp"

#include "ascii_prefix.hpp"

namespace loomi::model_api {
namespace {

std::string_view without_trailing_carriage_returns(std::string_view line) {
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

std::size_t SseLineSplitter::feed_lines_in_place(std::string_view bytes,
                                                 const LineHandler& on_line) {
  // While nothing waits and no character is half read, each complete line of the piece is
  // handled by itself: an ASCII line needs no decoding and is handed on straight from the piece;
  // any other line is decoded on its own. A line feed always ends a character, so the decoder is
  // between characters again after each line.
  if (!pending_.empty() || !decoder_.between_characters()) return 0;
  std::size_t line_start = 0;
  while (true) {
    const std::size_t line_feed = bytes.find('\n', line_start);
    if (line_feed == std::string_view::npos) break;
    const std::string_view line = bytes.substr(line_start, line_feed - line_start);
    if (detail::ascii_prefix_length(line) == line.size()) {
      scanned_bytes_ += line.size() + 1;
      on_line(without_trailing_carriage_returns(line));
    } else {
      decoder_.decode(bytes.substr(line_start, line.size() + 1), pending_);
      scanned_bytes_ += pending_.size();
      on_line(without_trailing_carriage_returns(
          std::string_view(pending_).substr(0, pending_.size() - 1)));
      pending_.clear();
    }
    line_start = line_feed + 1;
  }
  // The text after the last line feed is decoded and searched by the caller, and counted there.
  return line_start;
}

void SseLineSplitter::feed(std::string_view bytes, const LineHandler& on_line) {
  bytes.remove_prefix(feed_lines_in_place(bytes, on_line));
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
    on_line(without_trailing_carriage_returns(
        std::string_view(pending_.data() + line_start, line_feed - line_start)));
    line_start = line_feed + 1;
    search_from = line_start;
  }
  // What is left started after a line feed in this piece, so moving it costs no more than the
  // piece itself.
  pending_.erase(0, line_start);
}

}  // namespace loomi::model_api

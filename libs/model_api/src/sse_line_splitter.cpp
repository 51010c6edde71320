#include "loomi/model_api/sse_line_splitter.hpp"

#include "utf8.hpp"

namespace loomi::model_api {
namespace {

std::string_view without_trailing_carriage_returns(std::string_view line) {
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

std::size_t SseLineSplitter::finish_waiting_line(std::string_view bytes,
                                                 const LineHandler& on_line) {
  if (pending_.empty() && decoder_.between_characters()) return 0;
  const std::size_t line_feed = bytes.find('\n');
  const std::size_t taken = line_feed == std::string_view::npos ? bytes.size() : line_feed + 1;
  // Everything already pending was searched when it arrived and held no line feed; a line feed
  // always ends a character, so the decoded text holds one only at its end.
  const std::size_t decoded_before = pending_.size();
  // A line that has grown long tends to grow much longer: its room is quadrupled rather than
  // doubled, so fewer of its bytes are copied as it grows. (Decoding can triple a piece's size.)
  constexpr std::size_t long_line = 64 * 1024;
  if (pending_.size() > long_line && pending_.capacity() - pending_.size() < 3 * taken) {
    pending_.reserve(4 * pending_.capacity());
  }
  decoder_.decode(bytes.substr(0, taken), pending_);
  scanned_bytes_ += pending_.size() - decoded_before;
  if (line_feed == std::string_view::npos) return taken;
  // The finished line moves out whole, however long it grew, and stays valid until the next
  // piece.
  std::swap(pending_, finished_line_);
  pending_.clear();
  finished_line_.pop_back();
  on_line(without_trailing_carriage_returns(finished_line_));
  return taken;
}

std::size_t SseLineSplitter::feed_lines_in_place(std::string_view bytes,
                                                 const LineHandler& on_line) {
  // While nothing waits and no character is half read, each complete line of the piece that is
  // well-formed UTF-8 (decoding would give it back unchanged) is handed on straight from it. The
  // first line that needs decoding, and all after it, are left to the caller, which decodes the
  // rest of the piece in one go.
  if (!pending_.empty() || !decoder_.between_characters()) return 0;
  // Lines that end before the next byte of 0x80 or more are ASCII and need no closer look.
  std::size_t ascii_until = detail::ascii_prefix_length(bytes);
  std::size_t line_start = 0;
  while (true) {
    const std::size_t line_feed = bytes.find('\n', line_start);
    if (line_feed == std::string_view::npos) break;
    const std::string_view line = bytes.substr(line_start, line_feed - line_start);
    if (line_feed > ascii_until) {
      if (!detail::is_well_formed_utf8(line)) break;
      ascii_until = line_feed + detail::ascii_prefix_length(bytes.substr(line_feed));
    }
    scanned_bytes_ += line.size() + 1;
    on_line(without_trailing_carriage_returns(line));
    line_start = line_feed + 1;
  }
  // The rest is decoded and searched by the caller, and counted there.
  return line_start;
}

void SseLineSplitter::feed(std::string_view bytes, const LineHandler& on_line) {
  // The lines handed on last time were kept until now, for the caller's views of them; what is
  // left started after a line feed in the last piece, so moving it costs no more than that piece.
  pending_.erase(0, consumed_);
  consumed_ = 0;
  bytes.remove_prefix(finish_waiting_line(bytes, on_line));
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
  consumed_ = line_start;
}

}  // namespace loomi::model_api

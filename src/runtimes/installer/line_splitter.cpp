#include "runtimes/installer/line_splitter.hpp"

#include "runtimes/installer/lossy_utf8.hpp"

namespace loomi::runtimes::installer {

namespace {

// Where to cut `bytes` at most `limit` bytes in: moved back before a character that the limit
// would split, so that valid text stays valid in both pieces.
std::size_t cut_point(std::string_view bytes, std::size_t limit) {
  const std::size_t earliest = limit >= 3 ? limit - 3 : 0;
  for (std::size_t at = limit; at > earliest; --at) {
    const auto byte = static_cast<unsigned char>(bytes[at - 1]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: keep looking for its lead
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    const bool split = (at - 1) + length > limit;
    return split && at - 1 > 0 ? at - 1 : limit;
  }
  return limit;
}

}  // namespace

LineSplitter::LineSplitter(OnLine on_line, std::size_t piece_bytes)
    : on_line_(std::move(on_line)), piece_bytes_(piece_bytes) {}

void LineSplitter::feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t line_feed = bytes.find('\n');
    if (line_feed == std::string_view::npos) {
      waiting_.append(bytes);
      // A carriage return at the end may yet turn out to close the line; it is not cut off alone.
      cut_pieces(waiting_.ends_with('\r') ? 1 : 0);
      return;
    }
    waiting_.append(bytes.substr(0, line_feed));
    bytes.remove_prefix(line_feed + 1);
    if (waiting_.ends_with('\r')) waiting_.pop_back();
    cut_pieces(0);
    hand_on(waiting_);
    waiting_.clear();
  }
}

void LineSplitter::finish() {
  if (waiting_.empty()) return;
  cut_pieces(0);
  hand_on(waiting_);
  waiting_.clear();
}

void LineSplitter::hand_on(std::string_view raw) { on_line_(decode_lossy_utf8(raw)); }

void LineSplitter::cut_pieces(std::size_t held_back) {
  while (waiting_.size() - held_back > piece_bytes_) {
    const std::size_t cut = cut_point(waiting_, piece_bytes_);
    hand_on(std::string_view(waiting_).substr(0, cut));
    waiting_.erase(0, cut);
  }
}

}  // namespace loomi::runtimes::installer

#pragma once

// Cuts an installer's output into lines as the bytes arrive: a line ends at a line feed, which is
// dropped together with a carriage return right before it; a last line without a line feed still
// counts. A line that grows past the piece size is handed on in pieces of at most that size, so an
// installer that never ends its line cannot make us hold all of it. Lines are handed on as text
// (see lossy_utf8.hpp).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace loomi::runtimes::installer {

inline constexpr std::size_t line_piece_bytes = 1024 * 1024;

class LineSplitter {
 public:
  using OnLine = std::function<void(std::string line)>;

  explicit LineSplitter(OnLine on_line, std::size_t piece_bytes = line_piece_bytes);

  void feed(std::string_view bytes);
  // At the end of the stream: hands on the last line if it was not ended.
  void finish();

 private:
  void hand_on(std::string_view raw);
  // Hands on pieces from the front while the waiting bytes, less the last `held_back`, are more
  // than a piece.
  void cut_pieces(std::size_t held_back);

  OnLine on_line_;
  std::size_t piece_bytes_;
  std::string waiting_;
};

}  // namespace loomi::runtimes::installer

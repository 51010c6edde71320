#pragma once

// Cuts a server-sent-event body, arriving in network pieces of any size, into complete lines.
// Only a line feed ends a line (a carriage return alone does not), and every carriage return at
// the end of a line is removed. Text after the last line feed waits for the next piece; whatever
// still waits when the body ends is simply never delivered.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "loomi/model_api/utf8_stream_decoder.hpp"

namespace loomi::model_api {

class SseLineSplitter {
 public:
  using LineHandler = std::function<void(std::string_view line)>;

  // Decodes `bytes` and hands each line completed by them to `on_line`, in order. A line handed
  // on stays valid until the next call to feed (one taken straight from `bytes`, as long as
  // `bytes` itself), so a caller may keep views of several lines of one piece.
  void feed(std::string_view bytes, const LineHandler& on_line);

  // How many characters of decoded text have been examined for a line feed so far. Each is
  // examined once, however many pieces a long line arrives in; tests read this to see that the
  // work stays linear in the body.
  std::size_t scanned_bytes() const { return scanned_bytes_; }

 private:
  // Decodes the front of `bytes` onto the line waiting from earlier pieces, and hands that line
  // on if `bytes` finishes it; returns how many bytes it took.
  std::size_t finish_waiting_line(std::string_view bytes, const LineHandler& on_line);
  // Hands on the lines at the front of `bytes` that need no decoding; returns how many bytes
  // they took.
  std::size_t feed_lines_in_place(std::string_view bytes, const LineHandler& on_line);

  Utf8StreamDecoder decoder_;
  // Decoded text: the lines handed on in the last call (the first `consumed_` characters, removed
  // at the next call), then what waits for a line feed.
  std::string pending_;
  std::size_t consumed_ = 0;
  std::string finished_line_;  // the waiting line that the last call finished
  std::size_t scanned_bytes_ = 0;
};

}  // namespace loomi::model_api

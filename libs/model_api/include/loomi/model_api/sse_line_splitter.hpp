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

  // Decodes `bytes` and hands each line completed by them to `on_line`, in order.
  void feed(std::string_view bytes, const LineHandler& on_line);

  // How many characters of decoded text have been examined for a line feed so far. Each is
  // examined once, however many pieces a long line arrives in; tests read this to see that the
  // work stays linear in the body.
  std::size_t scanned_bytes() const { return scanned_bytes_; }

 private:
  // Hands on the lines at the front of `bytes` that need no decoding; returns how many bytes
  // they took.
  std::size_t feed_lines_in_place(std::string_view bytes, const LineHandler& on_line);

  Utf8StreamDecoder decoder_;
  std::string pending_;  // decoded text after the last line feed
  std::size_t scanned_bytes_ = 0;
};

}  // namespace loomi::model_api

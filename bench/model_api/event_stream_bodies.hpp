#pragma once

// The bodies the event-stream benchmarks read, built once from a fixed seed so every run measures
// the same bytes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace loomi::bench {

// One streamed text reply as the service sends it: message_start, content_block_start, then
// `delta_count` text_delta events carrying 1 to 40 characters each (words, punctuation, an
// escaped line feed or quote now and then, a few multi-byte characters), a ping every 64 deltas,
// content_block_stop, message_delta and message_stop.
std::string realistic_reply(std::size_t delta_count);

// One content_block_delta event whose data line holds `text_bytes` of text: a single line of
// about that length.
std::string one_long_line(std::size_t text_bytes);

// The body cut into network pieces of `piece_size` bytes (the last one shorter).
std::vector<std::string_view> pieces_of(std::string_view body, std::size_t piece_size);

}  // namespace loomi::bench

/*
 * Builds event-stream bodies in memory and cuts them into pieces for feeding to a reader.
 * realistic_reply wraps successive cuts of one repeating passage in a full message sequence, while
 * one_long_line puts all its text in a single event. pieces_of returns views into the body it is
 * given, so that body must outlive them.
 */
#include "event_stream_bodies.hpp"

#include <algorithm>
#include <random>

namespace loomi::bench {
namespace {

// Text as a model writes it, already escaped for a JSON string.
constexpr std::string_view prose =
    "The function returns early when the list is empty, so the caller never sees a null. "
    "Here is the fix:\\n\\n```cpp\\nauto it = std::find(v.begin(), v.end(), key);\\n```\\n"
    "It keeps the \\\"fast path\\\" and adds a test \xE2\x80\x94 na\xC3\xAFve caf\xC3\xA9 "
    "\xF0\x9F\x98\x80; then we run `make test` again. ";

// A cut of 1 to 40 characters that does not split an escape or a multi-byte character.
std::string_view next_text(std::mt19937& random, std::size_t& at) {
  const std::size_t wanted = std::uniform_int_distribution<std::size_t>(1, 40)(random);
  if (at >= prose.size()) at = 0;
  // A piece stops at the end of the passage instead of wrapping, so it can be shorter than wanted.
  std::size_t end = std::min(at + wanted, prose.size());
  auto inside_character = [&](std::size_t i) {
    return i < prose.size() && (static_cast<unsigned char>(prose[i]) & 0xC0) == 0x80;
  };
  while (inside_character(end)) ++end;
  // Escapes in the passage are two bytes long and none is an escaped backslash, so a trailing
  // backslash begins one and a single step completes it.
  if (end > at && end < prose.size() && prose[end - 1] == '\\') ++end;
  const std::string_view text = prose.substr(at, end - at);
  at = end;
  return text;
}

}  // namespace

std::string realistic_reply(std::size_t delta_count) {
  std::mt19937 random(20261215);
  std::string body =
      "event: message_start\ndata: {\"type\":\"message_start\",\"message\":{\"id\":"
      "\"msg_01XFDUDYJgAACzvnptvVoYEL\",\"type\":\"message\",\"role\":\"assistant\",\"content\":[],"
      "\"model\":\"claude-sonnet-4-5\",\"stop_reason\":null,\"stop_sequence\":null,\"usage\":"
      "{\"input_tokens\":472,\"output_tokens\":2}}}\n\n"
      "event: content_block_start\ndata: {\"type\":\"content_block_start\",\"index\":0,"
      "\"content_block\":{\"type\":\"text\",\"text\":\"\"}}\n\n";
  std::size_t at = 0;
  for (std::size_t delta = 0; delta < delta_count; ++delta) {
    // True for delta 0 as well: 130 deltas give pings before deltas 0, 64 and 128.
    if (delta % 64 == 0) body += "event: ping\ndata: {\"type\": \"ping\"}\n\n";
    body +=
        "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,"
        "\"delta\":{\"type\":\"text_delta\",\"text\":\"";
    // Needs no escaping here, as the passage is already escaped.
    body += next_text(random, at);
    body += "\"}}\n\n";
  }
  body +=
      "event: content_block_stop\ndata: {\"type\":\"content_block_stop\",\"index\":0}\n\n"
      "event: message_delta\ndata: {\"type\":\"message_delta\",\"delta\":{\"stop_reason\":"
      "\"end_turn\",\"stop_sequence\":null},\"usage\":{\"output_tokens\":15}}\n\n"
      "event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n";
  return body;
}

std::string one_long_line(std::size_t text_bytes) {
  std::string body =
      "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,"
      "\"delta\":{\"type\":\"text_delta\",\"text\":\"";
  // Only a to z, so no byte needs an escape and the text is exactly text_bytes long.
  for (std::size_t i = 0; i < text_bytes; ++i) body += static_cast<char>('a' + i % 26);
  body += "\"}}\n\n";
  return body;
}

std::vector<std::string_view> pieces_of(std::string_view body, std::size_t piece_size) {
  std::vector<std::string_view> pieces;
  // piece_size must be above zero, or the loop would not advance. A body of 3000 bytes at 1460
  // gives 1460, 1460 and 80; an empty body gives no pieces.
  for (std::size_t at = 0; at < body.size(); at += piece_size) {
    pieces.push_back(body.substr(at, piece_size));
  }
  return pieces;
}

}  // namespace loomi::bench

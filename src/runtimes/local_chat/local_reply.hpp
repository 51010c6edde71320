#pragma once

// What a local server's streamed chat reply has told so far, whichever wire format carried it,
// and the interface of the readers that turn the body's pieces into it.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomi::runtimes::local_chat {

struct LocalReply {
  std::string text;
  std::optional<std::uint64_t> input_tokens;
  std::optional<std::uint64_t> output_tokens;
  std::optional<double> tokens_per_second;
  // The server said the reply is complete.
  bool done = false;
};

// What one piece of the body gave: the pieces of text it completed, in order, and, when the
// reply cannot go on, the readable reason (the texts before it still count).
struct ReadPiece {
  std::vector<std::string> texts;
  std::optional<std::string> failure;
};

// One reader per reply. feed() takes a piece of the body as it arrives (split anywhere) and adds
// what it completed to `reply`. end() says whether the body, ended here, was whole.
class ReplyReader {
 public:
  virtual ~ReplyReader() = default;
  virtual ReadPiece feed(std::string_view bytes, LocalReply& reply) = 0;
  virtual std::expected<void, std::string> end(const LocalReply& reply) = 0;
};

}  // namespace loomi::runtimes::local_chat

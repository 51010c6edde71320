#pragma once

// Reads Ollama's streamed /api/chat reply: one JSON object per line (a network piece may end
// anywhere, also inside a character). Each object's message.content is a piece of text; the
// object with "done": true ends the reply and may carry "prompt_eval_count", "eval_count" and
// "eval_duration" (nanoseconds). An object with "error" is the server giving up mid-reply.

#include <string>

#include "runtimes/local_chat/local_reply.hpp"

namespace loomi::runtimes::local_chat {

class OllamaChatReader final : public ReplyReader {
 public:
  ReadPiece feed(std::string_view bytes, LocalReply& reply) override;
  // A body that stops before "done", or with half a line after it was not done, broke off.
  std::expected<void, std::string> end(const LocalReply& reply) override;

 private:
  std::expected<void, std::string> read_line(std::string_view line, LocalReply& reply,
                                             std::vector<std::string>& texts);

  std::string pending_;  // the start of a line whose line feed has not come yet
};

}  // namespace loomi::runtimes::local_chat

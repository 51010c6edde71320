#pragma once

// Reads the streamed reply of an OpenAI-compatible chat server (mlx_lm.server): server-sent
// events whose data is a JSON chunk carrying choices[0].delta.content, ending with "[DONE]"; a
// chunk may carry "usage" with prompt_tokens and completion_tokens. The lines and frames are cut
// by the event-stream reader of the Messages API client.

#include "loomi/model_api/sse_line_parser.hpp"
#include "loomi/model_api/sse_line_splitter.hpp"
#include "runtimes/local_chat/local_reply.hpp"

namespace loomi::runtimes::local_chat {

class MlxChatReader final : public ReplyReader {
 public:
  ReadPiece feed(std::string_view bytes, LocalReply& reply) override;
  // A body that stops before "[DONE]" broke off.
  std::expected<void, std::string> end(const LocalReply& reply) override;

 private:
  std::expected<void, std::string> read_data(std::string_view data, LocalReply& reply,
                                             std::vector<std::string>& texts);

  model_api::SseLineSplitter splitter_;
  model_api::SseLineParser parser_;
};

}  // namespace loomi::runtimes::local_chat

#pragma once

// Asking a local Ollama server (127.0.0.1:11434 unless told otherwise) for the chat reply.
// Nothing answering there, or anything going wrong, is simply "no reply": the stand-in then
// gives its demonstration reply.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "chat_request.hpp"

namespace standin {

struct ModelReply {
  std::string text;
  std::string model;
  std::optional<std::uint64_t> input_tokens;
  std::optional<std::uint64_t> output_tokens;
};

// `base_url`: where Ollama listens (the --ollama-url option). What is sent on is built from the
// request's fields: the system prompt, each message's role and content, and the token limit.
boost::asio::awaitable<std::optional<ModelReply>> ollama_reply(boost::asio::any_io_executor executor,
                                                               std::string base_url,
                                                               std::optional<std::string> model,
                                                               ChatRequest request);

}  // namespace standin

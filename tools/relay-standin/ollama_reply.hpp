#pragma once

// Asking a local Ollama server on 127.0.0.1:11434 for the chat reply. Nothing answering there,
// or anything going wrong, is simply "no reply": the stand-in then gives its demonstration
// reply.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace standin {

inline constexpr const char* ollama_base_url = "http://127.0.0.1:11434";

struct ModelReply {
  std::string text;
  std::string model;
  std::optional<std::uint64_t> input_tokens;
  std::optional<std::uint64_t> output_tokens;
};

// `messages`: the relay request's list of {role, content}; `system`, `max_tokens` as sent.
boost::asio::awaitable<std::optional<ModelReply>> ollama_reply(
    boost::asio::any_io_executor executor, std::optional<std::string> model, nlohmann::json messages,
    std::optional<std::string> system, std::optional<std::uint64_t> max_tokens);

}  // namespace standin

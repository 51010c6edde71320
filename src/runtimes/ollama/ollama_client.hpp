#pragma once

// A client of a local Ollama server: is it there, which models has it pulled, and one
// non-streaming completion. Built per command call from the caller's base URL; the model list
// has 5 seconds per request, a generation the whole 120 seconds of the client.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "loomi/net/client.hpp"
#include "runtimes/ollama/ollama_error.hpp"
#include "runtimes/ollama/ollama_records.hpp"

namespace loomi::runtimes::ollama {

inline constexpr std::string_view default_base_url = "http://localhost:11434";
inline constexpr std::chrono::seconds client_timeout{120};
inline constexpr std::chrono::seconds tags_timeout{5};

class OllamaClient {
 public:
  // Fails with "Failed to create Ollama HTTP client: " and the library's reason. Plain http to
  // any host is accepted: the server is normally this machine's, no secret travels with the
  // requests, and a user may run Ollama on another machine of their own network.
  static std::expected<OllamaClient, std::string> create(const std::optional<std::string>& base_url,
                                                         boost::asio::any_io_executor executor);

  const std::string& base_url() const { return base_url_; }

  // True for a 2xx answer of /api/tags, false for any other status; only failing to get an
  // answer is an error.
  boost::asio::awaitable<std::expected<bool, OllamaError>> health_check();
  // The models of /api/tags in the server's order.
  boost::asio::awaitable<std::expected<std::vector<ModelInfo>, OllamaError>> list_models();
  boost::asio::awaitable<std::expected<GenerateResponse, OllamaError>> generate(std::string model,
                                                                                std::string prompt);

 private:
  OllamaClient(std::string base_url, std::shared_ptr<net::Client> http)
      : base_url_(std::move(base_url)), http_(std::move(http)) {}

  net::Request tags_request() const;

  std::string base_url_;
  std::shared_ptr<net::Client> http_;
};

// What a 500 reply of /api/generate means: the server ran out of memory when its body says so
// in any case ("out of memory", or just "oom" anywhere, which also catches "CUDA OOM"), else
// the body itself is the message.
OllamaError classify_server_error(const std::string& body);

}  // namespace loomi::runtimes::ollama

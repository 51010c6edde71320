#pragma once

// A client of a local MLX-LM server (mlx_lm.server): is it there, and which models does it
// serve. Built per command call; every request is bounded by the client's 5 seconds.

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
#include "runtimes/mlx/mlx_error.hpp"
#include "runtimes/mlx/mlx_records.hpp"

namespace loomi::runtimes::mlx {

inline constexpr std::string_view default_base_url = "http://localhost:8080";
inline constexpr std::chrono::seconds client_timeout{5};

class MlxClient {
 public:
  // Fails with "Failed to create MLX HTTP client: " and the library's reason. Like the Ollama
  // client it accepts plain http to any host: no secret travels with its requests.
  static std::expected<MlxClient, std::string> create(const std::optional<std::string>& base_url,
                                                      boost::asio::any_io_executor executor);

  const std::string& base_url() const { return base_url_; }

  // True for a 2xx answer of /v1/models, false for any other status.
  boost::asio::awaitable<std::expected<bool, MlxError>> health_check();
  // The served models of /v1/models in the server's order.
  boost::asio::awaitable<std::expected<std::vector<MlxModelInfo>, MlxError>> list_models();

 private:
  MlxClient(std::string base_url, std::shared_ptr<net::Client> http)
      : base_url_(std::move(base_url)), http_(std::move(http)) {}

  net::Request models_request() const;

  std::string base_url_;
  std::shared_ptr<net::Client> http_;
};

}  // namespace loomi::runtimes::mlx

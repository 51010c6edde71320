/*
 * Asks an MLX-LM server for its model list and turns each outcome into a value or an MlxError.
 * create settles the base URL and the HTTP client once, and both queries then send the same
 * request. health_check looks at the status alone, while list_models goes on to read and decode
 * the body.
 */
#include "runtimes/mlx/mlx_client.hpp"

#include "runtimes/local_server_http.hpp"
#include "runtimes/local_server_reply.hpp"

namespace loomi::runtimes::mlx {

std::expected<MlxClient, std::string> MlxClient::create(const std::optional<std::string>& base_url,
                                                        boost::asio::any_io_executor executor) {
  auto http = build_local_http_client(std::move(executor), client_timeout);
  // An error here means the client could not be built; no request has been sent yet.
  if (!http) return std::unexpected("Failed to create MLX HTTP client: " + http.error());
  return MlxClient(local_base_url(base_url, default_base_url), std::move(*http));
}

net::Request MlxClient::models_request() const {
  net::Request request;
  request.method = "GET";
  request.url = base_url_ + "/v1/models";
  return request;
}

boost::asio::awaitable<std::expected<bool, MlxError>> MlxClient::health_check() {
  auto request = models_request();
  auto sent = co_await http_->send(std::move(request));
  if (!sent) co_return std::unexpected(classify_request_error(sent.error()));
  co_return is_success_status(sent->status());
}

boost::asio::awaitable<std::expected<std::vector<MlxModelInfo>, MlxError>> MlxClient::list_models() {
  auto request = models_request();
  auto sent = co_await http_->send(std::move(request));
  if (!sent) co_return std::unexpected(classify_request_error(sent.error()));
  net::Response response = std::move(*sent);
  // Must precede the general status check, which would otherwise report a 404 as plain "HTTP 404".
  if (response.status() == 404) co_return std::unexpected(EndpointNotFound{});
  if (!is_success_status(response.status())) {
    co_return std::unexpected(Other{"HTTP " + std::to_string(response.status())});
  }

  auto body = co_await response.read_all();
  // A body that stops coming is the same time-out as a server that never answers.
  if (!body) co_return std::unexpected(classify_request_error(body.error()));
  auto models = decode_reply_body(*body, read_models_response);
  // A 2xx answer with a malformed body still fails, and the message keeps the decoder's reason.
  if (!models) co_return std::unexpected(Other{std::move(models.error())});
  co_return std::move(models->data);
}

}  // namespace loomi::runtimes::mlx

#pragma once

// The streaming client of the Messages API: sends one request, tries again while the service
// reports rate limiting (429) or overload (529), and once a successful reply has started hands
// back a receiver of its events while a background task keeps reading the body.
//
// A client is read-only once created and may be shared by concurrent queries; it must outlive
// the create_message_stream calls on it, but not the background readers they start.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "loomi/model_api/claude_error.hpp"
#include "loomi/model_api/client_config.hpp"
#include "loomi/model_api/event_channel.hpp"
#include "loomi/model_api/request.hpp"
#include "loomi/model_api/stream_handler.hpp"
#include "loomi/net/client.hpp"
#include "loomi/net/request.hpp"
#include "loomi/net/response.hpp"

namespace loomi::model_api {

inline constexpr std::string_view api_key_required_message =
    "Anthropic API key is required. Set ANTHROPIC_API_KEY or pass --api-key.";

class AnthropicClient {
 public:
  // Fails with api_key_required_message for an empty key, or with the HTTP library's own text
  // when its client cannot be built. The background readers run on `executor`.
  static std::expected<AnthropicClient, std::string> create(ClientConfig config,
                                                            boost::asio::any_io_executor executor,
                                                            ClientHooks hooks = {});

  // Returns as soon as a successful reply has started; its events then arrive on the receiver,
  // which reports the end once the background reader has finished. A body that breaks off ends
  // with an Error event of error_type "stream_error". The handler sees every event of the body
  // first, on the reader's thread. Dropping the receiver makes the reader let the reply go at
  // once, which closes its connection. `on_retry` hears of this request's retries, after the
  // client's own warning sink.
  boost::asio::awaitable<std::expected<StreamReceiver, ClaudeError>> create_message_stream(
      CreateMessageRequest request, std::shared_ptr<StreamHandler> handler,
      RetryWarningSink on_retry = {}) const;

  // One request with retries; the successful reply with its body still to read. `body` is the
  // written request, sent unchanged on every attempt.
  boost::asio::awaitable<std::expected<net::Response, ClaudeError>> send_with_retry(
      std::string body, RetryWarningSink on_retry = {}) const;

  const ClientConfig& config() const { return config_; }

 private:
  AnthropicClient(ClientConfig config, boost::asio::any_io_executor executor, ClientHooks hooks,
                  std::shared_ptr<net::Client> transport);

  net::Request build_request(const std::string& url, std::string body) const;

  ClientConfig config_;
  boost::asio::any_io_executor executor_;
  ClientHooks hooks_;
  std::shared_ptr<net::Client> transport_;
};

}  // namespace loomi::model_api

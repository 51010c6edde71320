#include "loomi/model_api/anthropic_client.hpp"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>
#include <utility>

#include "loomi/model_api/parse_api_error.hpp"
#include "loomi/model_api/process_sse_stream.hpp"
#include "loomi/model_api/request_json.hpp"
#include "loomi/model_api/retry_after.hpp"

namespace loomi::model_api {

namespace {

boost::asio::awaitable<void> sleep_on_timer(std::chrono::milliseconds duration) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, duration);
  co_await timer.async_wait(boost::asio::use_awaitable);
}

bool is_retryable(int status) { return status == 429 || status == 529; }

// The wait before the next attempt: the server's whole seconds when it gave them, else the
// current backoff. The server's value is capped at max_backoff: the caller holds its query's
// lock while it waits, and a server asking for hours would otherwise keep it for hours.
std::chrono::milliseconds retry_delay(const net::Response& response,
                                      std::chrono::milliseconds backoff,
                                      std::chrono::milliseconds max_backoff) {
  const auto header = response.header("retry-after");
  if (!header) return backoff;
  const auto seconds = parse_retry_after_seconds(*header);
  if (!seconds) return backoff;
  const auto cap_seconds = std::chrono::duration_cast<std::chrono::seconds>(max_backoff).count();
  if (*seconds >= static_cast<std::uint64_t>(cap_seconds)) return max_backoff;
  return std::chrono::seconds(static_cast<std::chrono::seconds::rep>(*seconds));
}

}  // namespace

AnthropicClient::AnthropicClient(ClientConfig config, boost::asio::any_io_executor executor,
                                 ClientHooks hooks, std::shared_ptr<net::Client> transport)
    : config_(std::move(config)),
      executor_(std::move(executor)),
      hooks_(std::move(hooks)),
      transport_(std::move(transport)) {
  if (!hooks_.sleep) hooks_.sleep = sleep_on_timer;
}

std::expected<AnthropicClient, std::string> AnthropicClient::create(
    ClientConfig config, boost::asio::any_io_executor executor, ClientHooks hooks) {
  if (config.api_key.empty()) return std::unexpected(std::string(api_key_required_message));
  std::shared_ptr<net::Client> transport;
  try {
    // The total time-out only: no user agent of our own.
    net::ClientOptions options{.total_timeout = config.request_timeout};
    transport = std::make_shared<net::Client>(executor, std::move(options));
  } catch (const std::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
  return AnthropicClient(std::move(config), std::move(executor), std::move(hooks),
                         std::move(transport));
}

net::Request AnthropicClient::build_request(const std::string& url, std::string body) const {
  net::Request request;
  request.method = "POST";
  request.url = url;
  request.headers.push_back({"anthropic-version", config_.api_version});
  request.headers.push_back({"anthropic-beta", config_.beta_features});
  request.headers.push_back({"content-type", "application/json"});
  request.headers.push_back({"accept", "text/event-stream"});
  if (config_.use_bearer_auth) {
    request.headers.push_back({"Authorization", "Bearer " + config_.api_key});
  } else {
    request.headers.push_back({"x-api-key", config_.api_key});
  }
  request.body = std::move(body);
  return request;
}

boost::asio::awaitable<std::expected<net::Response, ClaudeError>> AnthropicClient::send_with_retry(
    std::string body, RetryWarningSink on_retry) const {
  // Appended as is: a base URL ending in "/" gives a double slash, which is the caller's to fix.
  const std::string url = config_.base_url + "/v1/messages";
  std::chrono::milliseconds backoff = config_.initial_backoff;
  for (std::uint32_t attempt = 1;; ++attempt) {
    auto request = build_request(url, body);
    auto sent = co_await transport_->send(std::move(request));
    // Nothing arrived: the request may or may not have reached the service, so it is not sent
    // again.
    if (!sent) co_return std::unexpected(ClaudeError{ClaudeError::Http{std::move(sent.error())}});
    net::Response response = std::move(*sent);
    const int status = response.status();
    if (status >= 200 && status <= 299) co_return std::move(response);

    if (is_retryable(status) && attempt <= config_.max_retries) {
      const auto delay = retry_delay(response, backoff, config_.max_backoff);
      const RetryWarning warning{
          .message = retry_warning_message,
          .status = static_cast<std::uint16_t>(status),
          .attempt = attempt,
          .wait_secs = static_cast<std::uint64_t>(
              std::chrono::duration_cast<std::chrono::seconds>(delay).count())};
      if (hooks_.warnings) hooks_.warnings(warning);
      if (on_retry) on_retry(warning);
      {
        // The reply is discarded before the wait so its connection is not held meanwhile.
        net::Response discarded = std::move(response);
      }
      co_await hooks_.sleep(delay);
      // Doubled after every retry, also when the server named the delay.
      backoff = std::min(backoff * 2, config_.max_backoff);
      continue;
    }

    auto text = co_await response.read_all();
    const std::string body_text = text ? std::move(*text) : std::string();
    co_return std::unexpected(parse_api_error(static_cast<std::uint16_t>(status), body_text));
  }
}

boost::asio::awaitable<std::expected<StreamReceiver, ClaudeError>>
AnthropicClient::create_message_stream(CreateMessageRequest request,
                                       std::shared_ptr<StreamHandler> handler,
                                       RetryWarningSink on_retry) const {
  auto body = write_request_body(request);
  if (!body) co_return std::unexpected(ClaudeError{ClaudeError::Json{std::move(body.error())}});

  auto reply = co_await send_with_retry(std::move(*body), std::move(on_retry));
  if (!reply) co_return std::unexpected(std::move(reply.error()));

  auto [sender, receiver] = make_event_channel(executor_);
  auto reader = run_stream_reader(std::move(*reply), std::move(sender), std::move(handler),
                                  hooks_.stream_diagnostics);
  boost::asio::co_spawn(executor_, std::move(reader), boost::asio::detached);
  co_return std::move(receiver);
}

}  // namespace loomi::model_api

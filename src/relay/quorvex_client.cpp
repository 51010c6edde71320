/*
 * Talks to the relay over HTTP. create checks the key and the endpoints and builds the transport;
 * chat and validate_key then each make a fetcher around that shared transport and run it through
 * the failover loop. The fetcher turns one POST into a status and decoded text and leaves retries
 * to the loop. Exceptions from building the transport and from serializing a request are caught
 * here and returned as error texts.
 */
#include "relay/quorvex_client.hpp"

#include <exception>

#include "logging/logging.hpp"
#include "loomi/json/bounded_parse.hpp"
#include "loomi/text/utf8_text.hpp"
#include "relay/body_text.hpp"
#include "relay/plain_http_guard.hpp"

namespace loomi::relay {

namespace {

constexpr std::size_t body_excerpt_bytes = 500;

auto log() { return logging::logger("quorvex_loomi::relay"); }

}  // namespace

boost::asio::awaitable<FetchResult> QuorvexHttpFetcher::post(std::string url, HeaderPairs headers,
                                                             std::string body) {
  net::Request request;
  request.method = "POST";
  request.url = std::move(url);
  request.headers = {{"Content-Type", "application/json"},
                     {"X-Api-Key", api_key_},
                     {"X-Requested-With", "Quorvex-Loomi"}};
  // Extra headers are appended, not merged, so a name already among the fixed ones would be listed
  // twice.
  for (auto& [name, value] : headers) request.headers.push_back({std::move(name), std::move(value)});
  request.body = std::move(body);

  auto sent = co_await transport_->send(std::move(request));
  // Only failures to get a reply use the error side, which the failover loop retries; judging the
  // status is left to that loop.
  if (!sent) co_return std::unexpected("HTTP request failed: " + sent.error().message);
  net::Response response = std::move(*sent);
  auto bytes = co_await response.read_all();
  // A body that breaks off counts as a failed attempt even though a status had arrived, so the
  // failover loop may send the whole POST again.
  if (!bytes) co_return std::unexpected("Failed to read response body: " + bytes.error().message);
  const auto content_type = response.header("Content-Type");
  std::optional<std::string_view> content_type_view;
  if (content_type) content_type_view = *content_type;
  FetchResponse fetched{static_cast<std::uint16_t>(response.status()),
                        decode_body(*bytes, content_type_view)};
  co_return fetched;
}

std::expected<QuorvexClient, std::string> QuorvexClient::create(
    std::string api_key, const std::optional<std::string>& api_url, const RelayBaseUrls& base_urls,
    boost::asio::any_io_executor executor, platform::Clock& clock) {
  if (api_key.empty()) return std::unexpected("Quorvex API key is required");
  auto endpoints = endpoints_for(base_urls, api_url);
  // Runs on the final list, after api_url and any replacement have been applied, so an address
  // from either source is checked before a client exists.
  if (auto safe = refuse_plain_http_off_loopback(endpoints); !safe) return std::unexpected(std::move(safe.error()));
  std::shared_ptr<net::Client> transport;
  // Building the client may throw; the catch keeps create's failures in its return value.
  try {
    net::ClientOptions options{.total_timeout = relay_timeout,
                               .user_agent = std::string(relay_user_agent)};
    transport = std::make_shared<net::Client>(std::move(executor), std::move(options));
  } catch (const std::exception& error) {
    return std::unexpected(std::string("Failed to create HTTP client: ") + error.what());
  }
  return QuorvexClient(std::move(api_key), std::move(endpoints), std::move(transport), clock);
}

std::expected<ChatResponse, std::string> parse_chat_reply(const std::string& body) {
  // The relay is outside the process: a reply nested too deep is refused, not walked.
  auto value = json::parse_bounded(body);
  // Text that is not acceptable JSON and a key with a wrong value both end up here, so they share
  // one message.
  std::string problem;
  if (value) {
    auto reply = read_chat_response(*value);
    if (reply) return std::move(*reply);
    problem = std::move(reply.error());
  } else {
    problem = std::move(value.error());
  }
  // Quotes at most 500 bytes of the body, cut at a character boundary so that the message does not
  // end in half a character.
  return std::unexpected("Failed to parse response: " + problem + " \u2014 body: " +
                         std::string(text::prefix_at_char_boundary(body, body_excerpt_bytes)));
}

boost::asio::awaitable<std::expected<ChatResponse, std::string>> QuorvexClient::chat(
    ChatRequest request) {
  std::string body;
  try {
    // strict makes dump throw on text that is not valid UTF-8 instead of altering it, so such a
    // request fails before anything is sent.
    body = to_json(request).dump(-1, ' ', false, Json::error_handler_t::strict);
  } catch (const Json::exception& error) {
    co_return std::unexpected(std::string("Failed to serialize request: ") + error.what());
  }

  // Named arguments; see the coroutine habit in docs/architecture.md.
  QuorvexHttpFetcher fetcher(api_key_, transport_);
  std::string path = "/v2/chat";
  HeaderPairs no_extra_headers;
  auto fetched = co_await fetch_with_endpoint_failover(fetcher, endpoints_, std::move(path),
                                                       std::move(no_extra_headers), std::move(body),
                                                       *clock_);
  if (!fetched) {
    log()->warn("Relay chat failed on every endpoint");
    co_return std::unexpected("All inference endpoints failed: " + display(fetched.error()));
  }
  log()->debug("Relay chat answered with status {}", fetched->status);
  // The failover loop passes on statuses it does not retry, such as 400 or 401, as ordinary
  // responses. They are caught here, with the body quoted whole, so that an error page is not
  // parsed as a chat reply.
  if (fetched->status >= 400) {
    co_return std::unexpected("API returned " + std::to_string(fetched->status) + ": " +
                              fetched->body);
  }
  co_return parse_chat_reply(fetched->body);
}

// The status alone decides: any 2xx means the key is accepted and the body is not looked at. This
// is stricter than chat, which parses anything below 400.
boost::asio::awaitable<std::expected<void, std::string>> QuorvexClient::validate_key() {
  QuorvexHttpFetcher fetcher(api_key_, transport_);
  std::string path = "/v2/validate-key";
  HeaderPairs no_extra_headers;
  // An empty object keeps the body valid JSON, to match the fixed Content-Type header.
  std::string body = "{}";
  auto fetched = co_await fetch_with_endpoint_failover(fetcher, endpoints_, std::move(path),
                                                       std::move(no_extra_headers), std::move(body),
                                                       *clock_);
  if (!fetched) co_return std::unexpected("Key validation failed: " + display(fetched.error()));
  if (fetched->status < 200 || fetched->status > 299) {
    co_return std::unexpected("Key validation failed: " + fetched->body);
  }
  co_return std::expected<void, std::string>{};
}

}  // namespace loomi::relay

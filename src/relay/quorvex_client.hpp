#pragma once

// The relay client: the user's key, the relay's endpoints and one HTTP client, made per command
// call. `chat` posts a conversation to /v2/chat and `validate_key` asks /v2/validate-key, both
// through the endpoint failover; every failure is a text meant for the user.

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
#include "platform/clock.hpp"
#include "relay/chat_records.hpp"
#include "relay/failover.hpp"
#include "relay/relay_base_urls.hpp"

namespace loomi::relay {

inline constexpr std::chrono::seconds relay_timeout{120};
inline constexpr std::string_view relay_user_agent = "Quorvex-Loomi/0.1.0";

// One POST with the relay's fixed headers and the key; any status is a response.
class QuorvexHttpFetcher final : public HttpFetcher {
 public:
  QuorvexHttpFetcher(std::string api_key, std::shared_ptr<net::Client> transport)
      : api_key_(std::move(api_key)), transport_(std::move(transport)) {}

  boost::asio::awaitable<FetchResult> post(std::string url, HeaderPairs headers,
                                           std::string body) override;

 private:
  std::string api_key_;
  std::shared_ptr<net::Client> transport_;
};

class QuorvexClient {
 public:
  // Fails with "Quorvex API key is required" for an empty key, or when the HTTP client cannot
  // be built. `api_url`, when given, replaces the primary base URL.
  static std::expected<QuorvexClient, std::string> create(std::string api_key,
                                                          const std::optional<std::string>& api_url,
                                                          const RelayBaseUrls& base_urls,
                                                          boost::asio::any_io_executor executor,
                                                          platform::Clock& clock);

  boost::asio::awaitable<std::expected<ChatResponse, std::string>> chat(ChatRequest request);
  boost::asio::awaitable<std::expected<void, std::string>> validate_key();

  const std::vector<std::string>& endpoints() const { return endpoints_; }

 private:
  QuorvexClient(std::string api_key, std::vector<std::string> endpoints,
                std::shared_ptr<net::Client> transport, platform::Clock& clock)
      : api_key_(std::move(api_key)),
        endpoints_(std::move(endpoints)),
        transport_(std::move(transport)),
        clock_(&clock) {}

  std::string api_key_;
  std::vector<std::string> endpoints_;
  std::shared_ptr<net::Client> transport_;
  platform::Clock* clock_;
};

// Reads a /v2/chat body; the failure text is the whole "Failed to parse response: ..." message.
std::expected<ChatResponse, std::string> parse_chat_reply(const std::string& body);

}  // namespace loomi::relay

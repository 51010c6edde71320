#pragma once

// One POST to the relay, tried on each base URL in turn: up to three attempts per base URL on
// transport failures and overload statuses, with 1 s and 2 s pauses, all inside a 150-second
// budget. A 403 is a firewall or access block and ends the call at once.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/clock.hpp"

namespace loomi::relay {

using HeaderPairs = std::vector<std::pair<std::string, std::string>>;

struct FetchResponse {
  std::uint16_t status;
  std::string body;
};

// A status of any value is a response; only failing to get one (or its body) is an error text.
using FetchResult = std::expected<FetchResponse, std::string>;

class HttpFetcher {
 public:
  virtual ~HttpFetcher() = default;
  virtual boost::asio::awaitable<FetchResult> post(std::string url, HeaderPairs headers,
                                                   std::string body) = 0;
};

struct Forbidden {
  std::string endpoint;
};
struct AllEndpointsExhausted {
  std::vector<std::string> failures;
};
struct RetryBudgetExceeded {};

using FailoverError = std::variant<Forbidden, AllEndpointsExhausted, RetryBudgetExceeded>;

std::string display(const FailoverError& error);

inline constexpr std::chrono::milliseconds failover_budget{150'000};
inline constexpr int attempts_per_endpoint = 3;

// [primary, built-in fallback]; the built-in primary when none is given.
std::vector<std::string> default_endpoints(std::optional<std::string> primary = std::nullopt);

boost::asio::awaitable<std::expected<FetchResponse, FailoverError>> fetch_with_endpoint_failover(
    HttpFetcher& fetcher, std::vector<std::string> endpoints, std::string path, HeaderPairs headers,
    std::string body, platform::Clock& clock);

}  // namespace loomi::relay

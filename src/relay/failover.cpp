/*
 * Sends one POST to a list of base URLs until one gives an answer worth returning. The outer loop
 * walks the endpoints in order, the inner one repeats attempts, and each failed attempt that may
 * be retried adds a line to failures. If all attempts run out, those lines travel in the error
 * that display turns into text. Both the budget and the pauses use the given clock.
 */
#include "relay/failover.hpp"

#include <algorithm>

#include "loomi/text/ascii.hpp"
#include "relay/relay_endpoints.hpp"

namespace loomi::relay {

namespace {

bool is_retryable_status(std::uint16_t status) {
  return status == 500 || status == 502 || status == 503 || status == 504 || status == 429;
}

// Joins several lambdas into one callable, so std::visit picks by alternative and one left without
// a lambda does not compile.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

}  // namespace

std::string display(const FailoverError& error) {
  return std::visit(
      Overloaded{
          [](const Forbidden& forbidden) {
            return "HTTP 403 from " + forbidden.endpoint + " \u2014 WAF/auth block";
          },
          [](const AllEndpointsExhausted& exhausted) {
            std::string text = "All endpoints exhausted: ";
            for (std::size_t i = 0; i < exhausted.failures.size(); ++i) {
              if (i > 0) text += "; ";
              text += exhausted.failures[i];
            }
            return text;
          },
          [](const RetryBudgetExceeded&) { return std::string("Retry budget exceeded"); },
      },
      error);
}

std::vector<std::string> default_endpoints(std::optional<std::string> primary) {
  return {primary ? std::move(*primary) : std::string(builtin_primary_base_url),
          std::string(builtin_fallback_base_url)};
}

boost::asio::awaitable<std::expected<FetchResponse, FailoverError>> fetch_with_endpoint_failover(
    HttpFetcher& fetcher, std::vector<std::string> endpoints, std::string path, HeaderPairs headers,
    std::string body, platform::Clock& clock) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  const auto started = clock.now();
  const auto elapsed = [&] { return duration_cast<milliseconds>(clock.now() - started); };
  std::vector<std::string> failures;

  for (const auto& endpoint : endpoints) {
    const std::string url = text::without_trailing_slashes(endpoint) + path;
    for (int attempt = 0; attempt < attempts_per_endpoint; ++attempt) {
      // Checked only between attempts: a request started at 149 s is not cut short and may end
      // past the budget.
      if (elapsed() >= failover_budget) co_return std::unexpected(RetryBudgetExceeded{});

      auto result = co_await fetcher.post(url, headers, body);
      if (!result) {
        failures.push_back(endpoint + ": " + result.error());
      } else if (result->status == 403) {
        co_return std::unexpected(Forbidden{endpoint});
      } else if (is_retryable_status(result->status)) {
        failures.push_back(endpoint + ": HTTP " + std::to_string(result->status));
      } else {
        co_return std::move(*result);
      }

      // No pause follows the last attempt on an endpoint; the next endpoint is tried at once.
      if (attempt + 1 < attempts_per_endpoint) {
        const auto spent = elapsed();
        if (spent < failover_budget) {
          // 1000 << 0 is 1 s and 1000 << 1 is 2 s. With 149.5 s spent, the pause is trimmed to 0.5
          // s.
          const milliseconds backoff{1000LL << attempt};
          co_await clock.sleep(std::min(backoff, failover_budget - spent));
        }
      }
    }
  }
  co_return std::unexpected(AllEndpointsExhausted{std::move(failures)});
}

}  // namespace loomi::relay

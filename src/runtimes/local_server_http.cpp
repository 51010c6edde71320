/*
 * Holds the small decisions both server clients rely on: which base URL to use, how to build the
 * HTTP client, and which statuses count as success.
 */
#include "runtimes/local_server_http.hpp"

#include <exception>

#include "loomi/text/ascii.hpp"

namespace loomi::runtimes {

std::string local_base_url(const std::optional<std::string>& given, std::string_view default_url) {
  if (!given) return std::string(default_url);
  return text::without_trailing_slashes(*given);
}

std::expected<std::shared_ptr<net::Client>, std::string> build_local_http_client(
    boost::asio::any_io_executor executor, std::chrono::milliseconds total_timeout) {
  try {
    net::ClientOptions options{.total_timeout = total_timeout,
                               .user_agent = std::string(local_server_user_agent)};
    return std::make_shared<net::Client>(std::move(executor), std::move(options));
  } catch (const std::exception& error) {
    // Turns a construction failure into a value, so callers handle it without a try block.
    return std::unexpected(std::string(error.what()));
  }
}

bool is_success_status(int status) { return status >= 200 && status <= 299; }

}  // namespace loomi::runtimes

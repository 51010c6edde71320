#pragma once

// What the clients of local model servers (Ollama, MLX-LM) share: how a base URL is chosen and
// how their HTTP client is built. Each command call builds its own client and drops it at the
// end, so nothing is kept between calls.

#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "loomi/net/client.hpp"

namespace loomi::runtimes {

inline constexpr std::string_view local_server_user_agent = "Quorvex-Loomi/0.1.0";

// The caller's base URL without any trailing slash, or the default when none was given. An
// empty string is a given URL: it stays empty, and requests on it fail without being sent.
std::string local_base_url(const std::optional<std::string>& given, std::string_view default_url);

// An HTTP client with the user agent and the total time-out, or the library's reason why not.
std::expected<std::shared_ptr<net::Client>, std::string> build_local_http_client(
    boost::asio::any_io_executor executor, std::chrono::milliseconds total_timeout);

bool is_success_status(int status);

}  // namespace loomi::runtimes

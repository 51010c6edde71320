#pragma once

// `claude_check_key` {"apiKey"} -> {"status": "valid" | "refused" | "unreachable", "detail"?}:
// whether the Messages API accepts a key, asked by listing one model, which costs nothing (a
// message, however small, would be billed). 2xx: valid; 401 or 403: refused; any other status,
// a network failure or 15 seconds without an answer: unreachable, with a short reason. The API's
// address is the engine's, from the environment (ANTHROPIC_BASE_URL / QUORVEX_API_BASE). The key
// is never logged.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <optional>
#include <string>

#include "app/command_registry.hpp"
#include "loomi/json/json.hpp"

namespace loomi::engine {

inline constexpr std::chrono::seconds key_check_timeout{15};

struct KeyCheckResult {
  std::string status;
  std::optional<std::string> detail;
};

// {"status", "detail"?}; the detail is left out when there is none.
Json to_json(const KeyCheckResult& result);

boost::asio::awaitable<KeyCheckResult> check_claude_key(boost::asio::any_io_executor executor,
                                                        std::string api_base, std::string api_key);

void register_claude_key_check(app::CommandRegistry& registry);

}  // namespace loomi::engine

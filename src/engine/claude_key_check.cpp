/*
 * Tests an API key with one GET request and sorts the result into three statuses. The command
 * takes the API base from the environment, runs the check on the context's executor, logs the
 * status and answers with JSON. A client that cannot be built and a request that fails both become
 * an "unreachable" result, so the page gets a status to show instead of a command error.
 */
#include "engine/claude_key_check.hpp"

#include <exception>

#include "engine/engine.hpp"
#include "logging/logging.hpp"
#include "loomi/model_api/client_config.hpp"
#include "loomi/net/client.hpp"

// g++ 12 at -O2 inlines Asio's coroutine-frame allocator into the coroutines and then wrongly
// reports its matching deallocation as mismatched.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace loomi::engine {

namespace {

KeyCheckResult unreachable(std::string detail) {
  return KeyCheckResult{.status = "unreachable", .detail = std::move(detail)};
}

}  // namespace

Json to_json(const KeyCheckResult& result) {
  Json object = Json::object();
  object["status"] = result.status;
  if (result.detail) object["detail"] = *result.detail;
  return object;
}

boost::asio::awaitable<KeyCheckResult> check_claude_key(boost::asio::any_io_executor executor,
                                                        std::string api_base, std::string api_key) {
  // Declared outside the try block so that the client lives on through the request, which is
  // awaited after the block.
  std::shared_ptr<net::Client> http;
  try {
    net::ClientOptions options{.total_timeout = key_check_timeout};
    http = std::make_shared<net::Client>(std::move(executor), std::move(options));
  } catch (const std::exception& error) {
    co_return unreachable(error.what());
  }
  net::Request request;
  request.method = "GET";
  // The path is appended as it stands, so the base is expected without a trailing slash.
  request.url = api_base + "/v1/models?limit=1";
  request.headers = {{"x-api-key", std::move(api_key)},
                     {"anthropic-version", std::string(model_api::default_api_version)}};
  auto sent = co_await http->send(std::move(request));
  if (!sent) co_return unreachable(sent.error().message);
  const int status = sent->status();
  if (status >= 200 && status <= 299) co_return KeyCheckResult{.status = "valid"};
  if (status == 401 || status == 403) {
    co_return KeyCheckResult{.status = "refused", .detail = "HTTP " + std::to_string(status)};
  }
  // Any other status does not settle whether the key is good: 429 or 500, for example, gives
  // "unreachable" with the detail "HTTP 429" or "HTTP 500".
  co_return unreachable("HTTP " + std::to_string(status));
}

void register_claude_key_check(app::CommandRegistry& registry) {
  registry.add_async<std::string>(
      "claude_check_key", {"apiKey"}, [](app::CommandContext context, std::string api_key) {
        // Derived from the environment on each call, not taken from the engine's current settings.
        std::string api_base = settings_from_environment(context.environment).api_base;
        // The outer lambda is not a coroutine; it only starts this inner one. The inner lambda
        // captures nothing, because captures would live in the lambda object, a temporary
        // destroyed while the coroutine may still be suspended. By-value parameters are moved into
        // the coroutine frame and last as long as it does.
        return [](boost::asio::any_io_executor executor, std::string base,
                  std::string key) -> boost::asio::awaitable<app::CommandOutcome> {
          const auto checked = co_await check_claude_key(std::move(executor), std::move(base), std::move(key));
          logging::logger("quorvex_loomi::engine")->info("claude_check_key: {}", checked.status);
          co_return to_json(checked);
        }(context.executor, std::move(api_base), std::move(api_key));
      });
}

}  // namespace loomi::engine

/*
 * Registers the command through which the page sends a request to Jira and gets the reply as JSON.
 * The registered lambda caps the time limit and starts jira_http(), which has the request checked,
 * builds a client for this one call, then awaits the reply and its body. A failure at any of these
 * steps comes back as a sentence for the page. The HTTP status is passed on without being judged
 * here.
 */
#include "jira/jira_commands.hpp"

#include <fmt/format.h>

#include <exception>
#include <memory>

#include "app/command_registry.hpp"
#include "jira/jira_request_rules.hpp"
#include "jira/status_text.hpp"
#include "logging/logging.hpp"
#include "loomi/net/client.hpp"
#include "loomi/net/timeout_ceiling.hpp"

namespace loomi::jira {

namespace {

auto log() { return logging::logger("quorvex_loomi::jira"); }

std::string failure_text(const net::Failure& failure, const JiraHttpLimits& limits) {
  switch (failure.kind) {
    case net::FailureKind::timeout:
      // Counting in double keeps fractions: a limit of 1500 milliseconds reads as 1.5 seconds. The
      // limits passed in must be those the client was built with, or the text names the wrong
      // wait.
      return fmt::format("Jira did not answer within {} seconds",
                         std::chrono::duration_cast<std::chrono::duration<double>>(limits.timeout).count());
    case net::FailureKind::connect:
      return "Could not connect to Jira: " + failure.message;
    case net::FailureKind::body_too_large:
      return fmt::format("Jira's reply is larger than the {} bytes the core accepts", limits.max_reply_bytes);
    case net::FailureKind::other:
      break;
  }
  return "The Jira request failed: " + failure.message;
}

std::expected<std::shared_ptr<net::Client>, std::string> build_client(boost::asio::any_io_executor executor,
                                                                      const JiraHttpLimits& limits) {
  // An exception during set-up becomes an error value here, so jira_http() can return it like its
  // other failures.
  try {
    net::ClientOptions options{.total_timeout = limits.timeout,
                               .user_agent = {},
                               .max_body_bytes = limits.max_reply_bytes};
    return std::make_shared<net::Client>(std::move(executor), std::move(options));
  } catch (const std::exception& error) {
    return std::unexpected("Could not set up the HTTP client for Jira: " + std::string(error.what()));
  }
}

// Method and address are logged; headers never are, since the page puts its credentials there.
boost::asio::awaitable<app::CommandOutcome> jira_http(boost::asio::any_io_executor executor,
                                                      JiraHttpLimits limits, std::string method,
                                                      std::string url, Json headers,
                                                      std::optional<std::string> body) {
  // A refused request returns before a client is built, so nothing is sent for it.
  auto request = checked_jira_request(method, url, headers, body);
  if (!request) {
    log()->warn("jira_http refused: {}", request.error());
    co_return std::unexpected(std::move(request.error()));
  }
  auto client = build_client(std::move(executor), limits);
  if (!client) co_return std::unexpected(std::move(client.error()));

  log()->debug("jira_http {} {}", request->method, request->url);
  // The request is moved away here, so the log lines after this use the method and url parameters
  // instead.
  auto sent = co_await (*client)->send(std::move(*request));
  if (!sent) {
    log()->warn("jira_http {} {} failed: {}", method, url, sent.error().message);
    co_return std::unexpected(failure_text(sent.error(), limits));
  }
  net::Response response = std::move(*sent);
  // The body can still fail after the status has arrived; the page then gets only the failure
  // text, without the status.
  auto text = co_await response.read_all();
  if (!text) co_return std::unexpected(failure_text(text.error(), limits));
  log()->debug("jira_http {} {} answered {}", method, url, response.status());

  Json answer = Json::object();
  answer["status"] = response.status();
  answer["statusText"] = std::string(status_text(response.status()));
  // The body goes out as a string and is not parsed, so JSON from Jira reaches the page as text.
  answer["body"] = std::move(*text);
  co_return answer;
}

}  // namespace

// The template types, the key names and the lambda's parameters after the context line up one by
// one, so a new argument has to be added to all three at the same position.
void register_jira_commands(app::CommandRegistry& registry, JiraHttpLimits limits) {
  // Not a coroutine itself: it copies the limits into the coroutine it starts.
  registry.add_async<std::string, std::string, Json, std::optional<std::string>>(
      "jira_http", {"method", "url", "headers", "body"},
      [limits](app::CommandContext context, std::string method, std::string url, Json headers,
               std::optional<std::string> body) {
        // Under a test's ceiling the client gives up sooner, and the time-out text names the wait
        // that really happened. Read per call: the ceiling is set once the table is built.
        JiraHttpLimits capped = limits;
        capped.timeout = net::within_ceiling(limits.timeout);
        // jira_http() takes its parameters by value, so they live in the coroutine across its
        // waits; capped itself is gone as soon as this lambda returns.
        return jira_http(context.executor, capped, std::move(method), std::move(url),
                         std::move(headers), std::move(body));
      });
}

}  // namespace loomi::jira

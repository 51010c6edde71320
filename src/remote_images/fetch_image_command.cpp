/*
 * Fetches one image over HTTP and answers with it as a data: address. The registered handler caps
 * the time-out and starts the fetch_image coroutine, which checks the address, sends the request,
 * judges status and label, reads the body and compares its first bytes with the label. A step that
 * fails ends the coroutine with a readable text, so image bytes reach the answer only after the
 * checks have passed.
 */
#include "remote_images/fetch_image_command.hpp"

#include <fmt/format.h>

#include <exception>
#include <memory>

#include "app/command_registry.hpp"
#include "logging/logging.hpp"
#include "loomi/net/client.hpp"
#include "loomi/net/timeout_ceiling.hpp"
#include "remote_images/data_url.hpp"
#include "remote_images/image_address.hpp"
#include "remote_images/image_type.hpp"

namespace loomi::remote_images {

namespace {

auto log() { return logging::logger("quorvex_loomi::remote_images"); }

constexpr std::string_view failure_lead = "The image could not be loaded: ";

// What the page shows on the card; the page recognises the fixed reasons and words them in the
// person's language (frontend/src/render/imageFailure.ts), so change both together.
std::string failed(std::string_view reason) {
  return std::string(failure_lead) + std::string(reason);
}

// Whole mebibytes read as MB, other sizes as an exact count: 8388608 gives "8 MB", 1000 gives
// "1000 bytes".
std::string size_text(std::size_t bytes) {
  constexpr std::size_t mebibyte = 1024 * 1024;
  if (bytes % mebibyte == 0) return fmt::format("{} MB", bytes / mebibyte);
  return fmt::format("{} bytes", bytes);
}

// Names the limit that was hit, so `limits` must be the values the client was built with. Connect
// and other failures have no limit to name and keep the client's own message.
std::string failure_reason(const net::Failure& failure, const ImageFetchLimits& limits) {
  switch (failure.kind) {
    case net::FailureKind::timeout:
      return fmt::format("it did not arrive within {} seconds",
                         std::chrono::duration_cast<std::chrono::seconds>(limits.timeout).count());
    case net::FailureKind::body_too_large:
      return "it is larger than " + size_text(limits.max_image_bytes);
    case net::FailureKind::connect:
    case net::FailureKind::other:
      break;
  }
  return failure.message;
}

// An exception during set-up becomes an error value, already worded by `failed`, so the caller
// passes it on without adding the lead again.
std::expected<std::shared_ptr<net::Client>, std::string> build_client(
    boost::asio::any_io_executor executor, const ImageFetchLimits& limits) {
  try {
    net::ClientOptions options{.total_timeout = limits.timeout,
                               .user_agent = {},
                               .max_body_bytes = limits.max_image_bytes};
    return std::make_shared<net::Client>(std::move(executor), std::move(options));
  } catch (const std::exception& error) {
    return std::unexpected(
        failed(std::string("the HTTP client could not be set up: ") + error.what()));
  }
}

// The parameters are taken by value because the coroutine frame has to own them across its
// suspensions; the handler that starts it has returned by then.
boost::asio::awaitable<app::CommandOutcome> fetch_image(boost::asio::any_io_executor executor,
                                                        ImageFetchLimits limits, std::string url) {
  auto address = checked_image_address(url);
  if (!address) co_return std::unexpected(failed(address.error()));
  auto client = build_client(std::move(executor), limits);
  if (!client) co_return std::unexpected(std::move(client.error()));

  net::Request request;
  // `address` is given up here; the log lines below use `url`, which stays whole.
  request.url = std::move(*address);
  request.headers.push_back(
      {"Accept", "image/avif,image/webp,image/png,image/svg+xml,image/*;q=0.8"});
  auto sent = co_await (*client)->send(std::move(request));
  if (!sent) {
    log()->debug("fetch_image {} failed: {}", url, sent.error().message);
    co_return std::unexpected(failed(failure_reason(sent.error(), limits)));
  }
  net::Response response = std::move(*sent);
  if (response.status() != 200)
    co_return std::unexpected(failed(fmt::format("the server answered {}", response.status())));
  // Judged on the label before the body is read: a page or a video is not waited for.
  const auto media_type = accepted_image_type(response.header("Content-Type").value_or(""));
  if (!media_type) co_return std::unexpected(failed("it is not an image"));
  // The size and time limits can also strike while the body arrives, so a failure here is worded
  // the same way as one from sending.
  auto bytes = co_await response.read_all();
  if (!bytes) {
    log()->debug("fetch_image {} failed while reading: {}", url, bytes.error().message);
    co_return std::unexpected(failed(failure_reason(bytes.error(), limits)));
  }
  // Same text as for a wrong label, so the page has one fixed reason to recognise for both.
  if (!begins_like(*media_type, *bytes)) co_return std::unexpected(failed("it is not an image"));

  Json answer = Json::object();
  answer["dataUrl"] = data_url(*media_type, *bytes);
  co_return answer;
}

}  // namespace

void register_fetch_image_command(app::CommandRegistry& registry, ImageFetchLimits limits) {
  registry.add_async<std::string>("fetch_image", {"url"},
                                  [limits](app::CommandContext context, std::string url) {
                                    // Read per call: a test's ceiling on every client's time-out is
                                    // set after the table is built.
                                    ImageFetchLimits capped = limits;
                                    // Only the copy is capped; the captured limits stay as
                                    // configured, so each call starts from them again.
                                    capped.timeout = net::within_ceiling(limits.timeout);
                                    return fetch_image(context.executor, capped, std::move(url));
                                  });
}

}  // namespace loomi::remote_images

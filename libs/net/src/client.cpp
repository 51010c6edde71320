#include "loomi/net/client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <utility>

#include "curl_failure.hpp"
#include "curl_multi.hpp"
#include "loomi/net/timeout_ceiling.hpp"
#include "loomi/net/url.hpp"
#include "redirect.hpp"
#include "transfer.hpp"

namespace loomi::net {

namespace {

// Owns a transfer inside the sending coroutine; whatever way the coroutine ends (even
// destroyed while suspended), the transfer goes back to its strand.
class TransferRef {
 public:
  explicit TransferRef(std::shared_ptr<detail::Transfer> transfer)
      : transfer_(std::move(transfer)) {}
  TransferRef(const TransferRef&) = delete;
  TransferRef& operator=(const TransferRef&) = delete;
  ~TransferRef() { detail::release_on_strand(std::move(transfer_)); }

  detail::Transfer& operator*() const { return *transfer_; }
  detail::Transfer* operator->() const { return transfer_.get(); }
  std::shared_ptr<detail::Transfer> take() { return std::move(transfer_); }

 private:
  std::shared_ptr<detail::Transfer> transfer_;
};

std::optional<std::string> location_of(const detail::Head& head) {
  for (const Header& h : head.headers) {
    if (header_name_equals(h.name, "Location") && !h.value.empty()) return h.value;
  }
  return std::nullopt;
}

// A free coroutine with everything copied into its frame, so the Client itself may go
// away while a request is still in flight.
boost::asio::awaitable<std::expected<Response, Failure>> send_request(
    std::shared_ptr<detail::CurlMulti> multi, ClientOptions options, Request request) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + request.timeout.value_or(options.total_timeout);
  const auto original_origin = origin_of(request.url);
  if (!original_origin) co_return std::unexpected(original_origin.error());
  bool left_origin = false;

  for (int redirects = 0;; ++redirects) {
    // Checked per hop, so the first URL and every redirect target alike.
    if (options.https_only) {
      const auto hop_origin = origin_of(request.url);
      if (!hop_origin) co_return std::unexpected(hop_origin.error());
      if (hop_origin->scheme != "https") {
        co_return std::unexpected(
            Failure{FailureKind::other, "only https URLs are allowed, not " + hop_origin->scheme});
      }
    }
    // Redirect hops share one time budget.
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (remaining <= std::chrono::milliseconds::zero()) {
      co_return std::unexpected(detail::failure_from_curl(CURLE_OPERATION_TIMEDOUT, {}));
    }
    const std::size_t body_cap = request.max_body_bytes.value_or(options.max_body_bytes);
    auto created = detail::Transfer::create(multi, request, options.user_agent, remaining, body_cap);
    if (!created) co_return std::unexpected(created.error());
    TransferRef transfer(std::move(*created));
    transfer->start();

    auto head = co_await transfer->wait_for_head();
    if (!head) co_return std::unexpected(std::move(head.error()));

    const auto location = location_of(*head);
    if (!detail::is_redirect_status(head->status) || !location) {
      co_return Response(transfer.take(), head->status, std::move(head->headers));
    }
    if (redirects == detail::max_redirects) {
      co_return std::unexpected(Failure{FailureKind::other, "too many redirects"});
    }
    auto target = resolve_url(request.url, *location);
    if (!target) co_return std::unexpected(target.error());
    const auto target_origin = origin_of(*target);
    if (!target_origin) co_return std::unexpected(target_origin.error());
    if (target_origin->scheme != "http" && target_origin->scheme != "https") {
      co_return std::unexpected(
          Failure{FailureKind::other, "redirect to unsupported scheme: " + target_origin->scheme});
    }
    // Once the chain has left the original origin, credentials stay dropped even if a
    // later hop leads back.
    left_origin = left_origin || *target_origin != *original_origin;
    detail::rewrite_for_redirect(request, head->status, std::move(*target), left_origin);
    // `transfer` is released here, which aborts the redirect response's body.
  }
}

}  // namespace

Client::Client(boost::asio::any_io_executor executor, ClientOptions options)
    : multi_(std::make_shared<detail::CurlMulti>(std::move(executor))),
      options_(std::move(options)) {
  options_.total_timeout = within_ceiling(options_.total_timeout);
}

boost::asio::awaitable<std::expected<Response, Failure>> Client::send(Request request) {
  return send_request(multi_, options_, std::move(request));
}

}  // namespace loomi::net

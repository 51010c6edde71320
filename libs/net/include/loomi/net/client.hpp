#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <string>

#include "loomi/net/failure.hpp"
#include "loomi/net/request.hpp"
#include "loomi/net/response.hpp"

namespace loomi::net {

namespace detail {
class CurlMulti;
}

// A reply is held in memory as it is read, and compressed replies are decoded on the way in,
// so a small gzip body can grow a thousandfold: without a cap a server decides how much memory
// we spend.
inline constexpr std::size_t default_max_body_bytes = 16 * 1024 * 1024;

struct ClientOptions {
  // Covers the whole request: connecting, every redirect hop and reading the body.
  std::chrono::milliseconds total_timeout{std::chrono::seconds(30)};
  // Empty: no User-Agent header is sent.
  std::string user_agent;
  // The most body bytes (after decoding) one response may deliver; one more fails the body with
  // FailureKind::body_too_large. Counted over the whole body, however it is read.
  std::size_t max_body_bytes = default_max_body_bytes;
  // Refuses, before connecting, any request and any redirect hop whose URL is not https: for
  // what is run as it arrives, where one plain hop would let anyone on the way rewrite it.
  bool https_only = false;
};

// Sends HTTP requests on the given executor, which may be run by several threads.
// Building one is cheap; connections are reused between requests of the same Client.
// Responses and requests in flight keep what they need alive, so a Client may be
// dropped at any time; everything must be gone before its io_context is destroyed,
// or be owned by handlers of that io_context.
class Client {
 public:
  Client(boost::asio::any_io_executor executor, ClientOptions options);

  // Completes once status and headers of the final response (after redirects) are in.
  boost::asio::awaitable<std::expected<Response, Failure>> send(Request request);

 private:
  std::shared_ptr<detail::CurlMulti> multi_;
  ClientOptions options_;
};

}  // namespace loomi::net

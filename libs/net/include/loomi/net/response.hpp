#pragma once

#include <boost/asio/awaitable.hpp>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "loomi/net/failure.hpp"
#include "loomi/net/request.hpp"

namespace loomi::net {

namespace detail {
class Transfer;
}

// The head of a final response plus its body, which is still streaming in. Move-only:
// the body can be read once. Destroying a Response before the body has ended aborts
// the transfer; the connection is closed rather than reused.
class Response {
 public:
  Response(std::shared_ptr<detail::Transfer> transfer, int status, std::vector<Header> headers);
  Response(Response&& other) noexcept;
  Response& operator=(Response&& other) noexcept;
  Response(const Response&) = delete;
  Response& operator=(const Response&) = delete;
  ~Response();

  int status() const { return status_; }
  const std::vector<Header>& headers() const { return headers_; }
  // Case-insensitive; the first header of that name wins.
  std::optional<std::string> header(std::string_view name) const;

  // The next piece of the body, std::nullopt once it ended cleanly, or a Failure when it
  // was cut off or timed out. Reading slowly holds the sender back.
  boost::asio::awaitable<std::expected<std::optional<std::string>, Failure>> next_chunk();
  // The rest of the body in one string.
  boost::asio::awaitable<std::expected<std::string, Failure>> read_all();

 private:
  void release() noexcept;

  std::shared_ptr<detail::Transfer> transfer_;
  int status_ = 0;
  std::vector<Header> headers_;
};

}  // namespace loomi::net

/*
 * Lets the caller read a response body, in chunks or whole, once the head has arrived. The object
 * holds the transfer: a move hands it on, while destruction or assignment over it sends it to its
 * strand to be aborted. Reads wait on the transfer, so the body arrives as curl delivers it.
 */
#include "loomi/net/response.hpp"

#include <utility>

#include "transfer.hpp"

namespace loomi::net {

Response::Response(std::shared_ptr<detail::Transfer> transfer, int status,
                   std::vector<Header> headers)
    : transfer_(std::move(transfer)), status_(status), headers_(std::move(headers)) {}

Response::Response(Response&& other) noexcept
    : transfer_(std::move(other.transfer_)),
      status_(other.status_),
      headers_(std::move(other.headers_)) {}

Response& Response::operator=(Response&& other) noexcept {
  if (this != &other) {
    release();
    transfer_ = std::move(other.transfer_);
    status_ = other.status_;
    headers_ = std::move(other.headers_);
  }
  return *this;
}

Response::~Response() { release(); }

// After a move the pointer is null, which release_on_strand ignores, so destroying a moved-from
// response posts nothing.
void Response::release() noexcept { detail::release_on_strand(std::move(transfer_)); }

std::optional<std::string> Response::header(std::string_view name) const {
  // With repeated headers the first one wins.
  for (const Header& h : headers_) {
    if (header_name_equals(h.name, name)) return h.value;
  }
  return std::nullopt;
}

boost::asio::awaitable<std::expected<std::optional<std::string>, Failure>> Response::next_chunk() {
  if (!transfer_) {
    co_return std::unexpected(Failure{FailureKind::other, "response body already released"});
  }
  co_return co_await transfer_->next_chunk();
}

boost::asio::awaitable<std::expected<std::string, Failure>> Response::read_all() {
  std::string body;
  for (;;) {
    auto chunk = co_await next_chunk();
    if (!chunk) co_return std::unexpected(std::move(chunk.error()));
    // An empty optional marks the end of the body; a failure before that discards what was
    // collected.
    if (!*chunk) co_return body;
    body += **chunk;
  }
}

}  // namespace loomi::net

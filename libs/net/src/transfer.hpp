#pragma once

#include <curl/curl.h>

#include <array>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "curl_multi.hpp"
#include "loomi/net/failure.hpp"
#include "loomi/net/request.hpp"

namespace loomi::net::detail {

struct Head {
  int status = 0;
  std::vector<Header> headers;
};

// One request/response exchange on one curl easy handle.
//
// Threading: the easy handle and everything curl's callbacks touch belong to the multi's
// strand. The reader side (waiting for the head, taking body chunks) may run on any
// thread and meets the strand only through `mutex_` and the wake-up channel. The last
// reference must be dropped on the strand (see release_on_strand) so that removing the
// handle never races with curl; the only exception is io_context teardown, when no
// thread runs the strand any more.
class Transfer : public std::enable_shared_from_this<Transfer> {
  struct PrivateTag {};

 public:
  // The body is buffered up to about this much; beyond it curl is paused until the
  // reader catches up, which in turn stops reading the socket and holds back the sender.
  static constexpr std::size_t max_buffered = 64 * 1024;

  static std::expected<std::shared_ptr<Transfer>, Failure> create(
      std::shared_ptr<CurlMulti> multi, const Request& request, const std::string& user_agent,
      std::chrono::milliseconds timeout, std::size_t max_body_bytes);

  Transfer(PrivateTag, std::shared_ptr<CurlMulti> multi);
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer();

  const CurlMulti::Strand& strand() const { return multi_->strand(); }

  // Hands the easy handle to the multi (on the strand).
  void start();
  // On the strand: takes the handle out of the multi; the transfer ends.
  void abort();
  // On the strand, from the multi: curl finished the transfer with `result`.
  void on_done(CURLcode result);

  boost::asio::awaitable<std::expected<Head, Failure>> wait_for_head();
  boost::asio::awaitable<std::expected<std::optional<std::string>, Failure>> next_chunk();

 private:
  using Wake = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;

  std::expected<void, Failure> configure(const Request& request, const std::string& user_agent,
                                         std::chrono::milliseconds timeout);
  static std::size_t write_callback(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t header_callback(char* data, std::size_t size, std::size_t count, void* self);
  std::size_t on_body(const char* data, std::size_t size);
  void on_header_line(std::string_view line);
  void attach();
  void resume();
  void finish(std::optional<Failure> failure);
  void notify();
  // Waits for the next notify(); false when the wait was cancelled.
  boost::asio::awaitable<bool> wait();

  std::shared_ptr<CurlMulti> multi_;
  CURL* easy_ = nullptr;
  curl_slist* header_list_ = nullptr;
  std::string body_;  // curl reads the request body from here, so it lives as long as we do
  std::array<char, CURL_ERROR_SIZE> error_buffer_{};

  // Strand-only state.
  bool attached_ = false;
  bool head_done_ = false;
  int parsing_status_ = 0;
  std::vector<Header> parsing_headers_;
  std::size_t max_body_bytes_ = 0;
  std::size_t body_bytes_taken_ = 0;  // decoded body bytes accepted from curl so far
  bool body_cap_exceeded_ = false;

  // Shared with the reader.
  std::mutex mutex_;
  std::optional<Head> head_;
  std::string buffer_;
  bool paused_ = false;
  bool resume_posted_ = false;
  bool finished_ = false;
  std::optional<Failure> failure_;

  Wake wake_;
};

// Gives up one reference to a transfer by sending it to the strand, where it is aborted
// (if still running) and, when it was the last reference, destroyed.
void release_on_strand(std::shared_ptr<Transfer> transfer) noexcept;

}  // namespace loomi::net::detail

#include "transfer.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <charconv>
#include <string_view>
#include <utility>

#include "curl_failure.hpp"
#include "loomi/text/ascii.hpp"

namespace loomi::net::detail {

namespace asio = boost::asio;

namespace {

constexpr std::string_view oversized_head_detail =
    "the response head has a line larger than libcurl accepts";

bool has_line_break(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool sends_body(const Request& request) {
  return !request.body.empty() || request.method == "POST" || request.method == "PUT" ||
         request.method == "PATCH";
}

}  // namespace

std::expected<std::shared_ptr<Transfer>, Failure> Transfer::create(
    std::shared_ptr<CurlMulti> multi, const Request& request, const std::string& user_agent,
    std::chrono::milliseconds timeout, std::size_t max_body_bytes) {
  auto transfer = std::make_shared<Transfer>(PrivateTag{}, std::move(multi));
  transfer->max_body_bytes_ = max_body_bytes;
  if (auto configured = transfer->configure(request, user_agent, timeout); !configured) {
    return std::unexpected(configured.error());
  }
  return transfer;
}

Transfer::Transfer(PrivateTag, std::shared_ptr<CurlMulti> multi)
    : multi_(std::move(multi)), wake_(multi_->executor(), 1) {}

Transfer::~Transfer() {
  // Normally the handle was removed on the strand already; still attached only when the
  // io_context is being torn down with this transfer pending.
  if (attached_) multi_->remove(easy_);
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
  curl_slist_free_all(header_list_);
}

std::expected<void, Failure> Transfer::configure(const Request& request,
                                                 const std::string& user_agent,
                                                 std::chrono::milliseconds timeout) {
  easy_ = curl_easy_init();
  if (easy_ == nullptr)
    return std::unexpected(Failure{FailureKind::other, "curl_easy_init failed"});

  bool has_expect = false;
  bool has_content_type = false;
  for (const Header& header : request.headers) {
    if (header.name.empty() || header.name.find(':') != std::string::npos ||
        has_line_break(header.name) || has_line_break(header.value)) {
      return std::unexpected(Failure{FailureKind::other, "invalid header: " + header.name});
    }
    has_expect = has_expect || header_name_equals(header.name, "Expect");
    has_content_type = has_content_type || header_name_equals(header.name, "Content-Type");
    // "Name;" is curl's way to send a header with an empty value.
    const std::string line =
        header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
    curl_slist* extended = curl_slist_append(header_list_, line.c_str());
    if (extended == nullptr) return std::unexpected(Failure{FailureKind::other, "out of memory"});
    header_list_ = extended;
  }
  const bool with_body = sends_body(request) && request.method != "HEAD";
  // No "Expect: 100-continue" round trip, and no made-up form content type.
  std::vector<const char*> suppressed;
  if (!has_expect) suppressed.push_back("Expect:");
  if (with_body && !has_content_type) suppressed.push_back("Content-Type:");
  for (const char* line : suppressed) {
    curl_slist* extended = curl_slist_append(header_list_, line);
    if (extended == nullptr) return std::unexpected(Failure{FailureKind::other, "out of memory"});
    header_list_ = extended;
  }

  CURLcode rc = CURLE_OK;
  const auto set = [&](CURLoption option, auto value) {
    if (rc == CURLE_OK) rc = curl_easy_setopt(easy_, option, value);
  };
  set(CURLOPT_URL, request.url.c_str());
  set(CURLOPT_PRIVATE, static_cast<void*>(this));
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  // Empty: advertise every encoding this libcurl can decode, and decode it for us.
  set(CURLOPT_ACCEPT_ENCODING, "");
  set(CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  set(CURLOPT_ERRORBUFFER, error_buffer_.data());
  set(CURLOPT_WRITEFUNCTION, &Transfer::write_callback);
  set(CURLOPT_WRITEDATA, static_cast<void*>(this));
  set(CURLOPT_HEADERFUNCTION, &Transfer::header_callback);
  set(CURLOPT_HEADERDATA, static_cast<void*>(this));
  set(CURLOPT_CLOSESOCKETFUNCTION, &CurlMulti::close_socket);
  set(CURLOPT_CLOSESOCKETDATA, static_cast<void*>(multi_.get()));
  set(CURLOPT_HTTPHEADER, header_list_);
  // A proxy's answer to CONNECT must not be mistaken for the server's response head.
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (!user_agent.empty()) set(CURLOPT_USERAGENT, user_agent.c_str());

  if (request.method == "HEAD") {
    set(CURLOPT_NOBODY, 1L);
  } else if (with_body) {
    body_ = request.body;
    set(CURLOPT_POSTFIELDS, body_.data());
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
    if (request.method != "POST") set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else {
    set(CURLOPT_HTTPGET, 1L);
    if (request.method != "GET") set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (rc != CURLE_OK) return std::unexpected(failure_from_curl(rc, {}));
  return {};
}

void Transfer::start() {
  asio::post(strand(), [self = shared_from_this()] { self->attach(); });
}

void Transfer::attach() {
  {
    std::lock_guard lock(mutex_);
    if (finished_) return;
  }
  if (auto added = multi_->add(easy_); !added) {
    finish(added.error());
    return;
  }
  attached_ = true;
}

void Transfer::abort() {
  if (attached_) {
    attached_ = false;
    multi_->remove(easy_);
  }
  finish(Failure{FailureKind::other, "transfer aborted"});
}

void Transfer::on_done(CURLcode result) {
  if (attached_) {
    attached_ = false;
    multi_->remove(easy_);
  }
  if (body_cap_exceeded_) {
    // curl reports the refused write as its own write error; the cap is the real reason.
    finish(Failure{FailureKind::body_too_large, "the response body is larger than the limit of " +
                                                    std::to_string(max_body_bytes_) + " bytes"});
  } else if (result == CURLE_OK) {
    finish(std::nullopt);
  } else if (result == CURLE_OUT_OF_MEMORY && !head_done_ && error_buffer_[0] == '\0') {
    // curl 7.x refuses a header line past its 100 KB limit as "out of memory", without a word
    // of detail; that limit, not the machine's memory, is what a reader should hear about.
    finish(failure_from_curl(result, oversized_head_detail));
  } else {
    finish(failure_from_curl(result, error_buffer_.data()));
  }
}

void Transfer::finish(std::optional<Failure> failure) {
  {
    std::lock_guard lock(mutex_);
    if (finished_) return;
    finished_ = true;
    failure_ = std::move(failure);
  }
  notify();
}

void Transfer::notify() {
  // A full channel already holds a wake-up; one is enough, the reader re-checks state.
  static_cast<void>(wake_.try_send(boost::system::error_code{}));
}

asio::awaitable<bool> Transfer::wait() {
  try {
    auto [ec] = co_await wake_.async_receive(asio::as_tuple(asio::use_awaitable));
    co_return !ec;
  } catch (const boost::system::system_error&) {
    // The caller's coroutine was cancelled before the wait could start.
    co_return false;
  }
}

std::size_t Transfer::write_callback(char* data, std::size_t size, std::size_t count, void* self) {
  return static_cast<Transfer*>(self)->on_body(data, size * count);
}

std::size_t Transfer::header_callback(char* data, std::size_t size, std::size_t count, void* self) {
  static_cast<Transfer*>(self)->on_header_line(std::string_view(data, size * count));
  return size * count;
}

std::size_t Transfer::on_body(const char* data, std::size_t size) {
  // curl hands over decoded bytes, so the cap holds for compressed bodies as they expand.
  if (size > max_body_bytes_ - body_bytes_taken_) {
    body_cap_exceeded_ = true;
    return 0;  // anything but `size` makes curl end the transfer with a write error
  }
  {
    std::lock_guard lock(mutex_);
    if (!buffer_.empty() && buffer_.size() + size > max_buffered) {
      // curl keeps this data and hands it to us again once we unpause, so we must not
      // keep any of it now.
      paused_ = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    buffer_.append(data, size);
  }
  body_bytes_taken_ += size;
  notify();
  return size;
}

void Transfer::on_header_line(std::string_view line) {
  // Lines after the final head are trailers of a chunked body; they are not headers.
  if (head_done_ || line.empty()) return;
  if (line.starts_with("HTTP/")) {
    // A new head begins (after an interim 1xx response, this replaces it).
    parsing_headers_.clear();
    parsing_status_ = 0;
    const auto space = line.find(' ');
    if (space != std::string_view::npos) {
      const std::string_view code = line.substr(space + 1);
      std::from_chars(code.data(), code.data() + code.size(), parsing_status_);
    }
    return;
  }
  const std::string_view content = text::trim_ascii_whitespace(line);
  if (content.empty() && (line == "\r\n" || line == "\n")) {
    if (parsing_status_ < 200) {
      parsing_headers_.clear();
      return;
    }
    head_done_ = true;
    {
      std::lock_guard lock(mutex_);
      head_ = Head{parsing_status_, std::move(parsing_headers_)};
    }
    notify();
    return;
  }
  if ((line.front() == ' ' || line.front() == '\t') && !parsing_headers_.empty()) {
    // Obsolete line folding: the line continues the previous header's value.
    parsing_headers_.back().value += ' ';
    parsing_headers_.back().value += content;
    return;
  }
  const auto colon = content.find(':');
  if (colon == std::string_view::npos) return;
  parsing_headers_.push_back(Header{std::string(text::trim_ascii_whitespace(content.substr(0, colon))),
                                    std::string(text::trim_ascii_whitespace(content.substr(colon + 1)))});
}

void Transfer::resume() {
  {
    std::lock_guard lock(mutex_);
    paused_ = false;
    resume_posted_ = false;
  }
  // Unpausing makes curl deliver the data it held back, right here, through on_body. When
  // on_body refuses it (the body grew past its cap), curl reports that here and not as a
  // finished transfer, so the transfer is ended here.
  if (!attached_) return;
  const CURLcode resumed = curl_easy_pause(easy_, CURLPAUSE_CONT);
  if (resumed != CURLE_OK || body_cap_exceeded_) {
    on_done(resumed != CURLE_OK ? resumed : CURLE_WRITE_ERROR);
  }
}

asio::awaitable<std::expected<Head, Failure>> Transfer::wait_for_head() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (head_) co_return *head_;
      if (finished_) {
        co_return std::unexpected(
            failure_.value_or(Failure{FailureKind::other, "the response ended before its head"}));
      }
    }
    if (!co_await wait()) co_return std::unexpected(Failure{FailureKind::other, "cancelled"});
  }
}

asio::awaitable<std::expected<std::optional<std::string>, Failure>> Transfer::next_chunk() {
  for (;;) {
    std::optional<std::string> chunk;
    bool post_resume = false;
    {
      std::lock_guard lock(mutex_);
      if (!buffer_.empty()) {
        chunk = std::exchange(buffer_, std::string{});
        if (paused_ && !resume_posted_) {
          resume_posted_ = true;
          post_resume = true;
        }
      } else if (finished_) {
        if (failure_) co_return std::unexpected(*failure_);
        co_return std::nullopt;
      }
    }
    if (post_resume) asio::post(strand(), [self = shared_from_this()] { self->resume(); });
    if (chunk) co_return std::move(chunk);
    if (!co_await wait()) co_return std::unexpected(Failure{FailureKind::other, "cancelled"});
  }
}

void release_on_strand(std::shared_ptr<Transfer> transfer) noexcept {
  if (!transfer) return;
  try {
    const CurlMulti::Strand strand = transfer->strand();
    asio::post(strand, [transfer = std::move(transfer)] { transfer->abort(); });
  } catch (...) {
    // Posting only fails when out of memory; the transfer is then destroyed right here.
  }
}

}  // namespace loomi::net::detail

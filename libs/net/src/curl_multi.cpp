#include "curl_multi.hpp"

#include <unistd.h>

#include <boost/asio/posix/stream_descriptor.hpp>
#include <chrono>

#include "curl_global.hpp"
#include "transfer.hpp"

namespace loomi::net::detail {

namespace asio = boost::asio;

// A socket curl asked us to watch. The descriptor borrows curl's fd: it is always
// released, never closed, because curl owns the socket.
struct CurlMulti::Watch {
  explicit Watch(const Strand& strand) : descriptor(strand) {}
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;
  ~Watch() {
    if (descriptor.is_open()) descriptor.release();
  }

  asio::posix::stream_descriptor descriptor;
  int wanted = 0;  // CURL_POLL_IN / CURL_POLL_OUT bits
  bool reading = false;
  bool writing = false;
};

CurlMulti::CurlMulti(asio::any_io_executor executor)
    : executor_(std::move(executor)), strand_(asio::make_strand(executor_)), timer_(strand_) {
  ensure_curl_global();
  multi_ = curl_multi_init();
  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlMulti::on_socket);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlMulti::on_timer);
  curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
}

CurlMulti::~CurlMulti() {
  // Nobody else can reach us any more (handlers only hold weak pointers), so touching
  // curl here is safe even off the strand. Release the watches first, while curl's
  // sockets are still open, then let curl close its cached connections.
  closing_ = true;
  for (auto& [socket, watch] : watches_) {
    if (watch->descriptor.is_open()) watch->descriptor.release();
  }
  watches_.clear();
  timer_.cancel();
  curl_multi_cleanup(multi_);
}

std::expected<void, Failure> CurlMulti::add(CURL* easy) {
  if (multi_ == nullptr) return std::unexpected(Failure{FailureKind::other, "no curl multi"});
  if (const CURLMcode rc = curl_multi_add_handle(multi_, easy); rc != CURLM_OK) {
    return std::unexpected(Failure{FailureKind::other, curl_multi_strerror(rc)});
  }
  return {};
}

void CurlMulti::remove(CURL* easy) { curl_multi_remove_handle(multi_, easy); }

int CurlMulti::close_socket(void* clientp, curl_socket_t socket) {
  static_cast<CurlMulti*>(clientp)->forget(socket);
  return ::close(socket);
}

int CurlMulti::on_socket(CURL*, curl_socket_t socket, int what, void* userp, void* socketp) {
  static_cast<CurlMulti*>(userp)->update_watch(socket, what, socketp);
  return 0;
}

int CurlMulti::on_timer(CURLM*, long timeout_ms, void* userp) {
  static_cast<CurlMulti*>(userp)->set_timer(timeout_ms);
  return 0;
}

void CurlMulti::update_watch(curl_socket_t socket, int what, void* socketp) {
  if (closing_) return;
  if (what == CURL_POLL_REMOVE) {
    forget(socket);
    return;
  }
  auto& watch = watches_[socket];
  // A socket curl has not seen us assign is new, even if an entry with the same number
  // lingers: register it afresh so the reactor watches the right file.
  if (!watch || socketp == nullptr) {
    if (watch && watch->descriptor.is_open()) watch->descriptor.release();
    watch = std::make_shared<Watch>(strand_);
    boost::system::error_code ec;
    watch->descriptor.assign(socket, ec);
    if (ec) {
      // curl's own time-out will end the transfer; nothing better we can do here.
      watches_.erase(socket);
      return;
    }
    curl_multi_assign(multi_, socket, watch.get());
  }
  watch->wanted = what;
  arm(socket, watch);
}

void CurlMulti::forget(curl_socket_t socket) {
  const auto it = watches_.find(socket);
  if (it == watches_.end()) return;
  // Releasing cancels the pending waits; their handlers see the entry is gone.
  if (it->second->descriptor.is_open()) it->second->descriptor.release();
  watches_.erase(it);
}

void CurlMulti::arm(curl_socket_t socket, const std::shared_ptr<Watch>& watch) {
  using Wait = asio::posix::descriptor_base::wait_type;
  const auto start = [&](Wait wait, int direction) {
    watch->descriptor.async_wait(
        wait, [weak = weak_from_this(), socket, watch, direction](boost::system::error_code ec) {
          if (auto self = weak.lock()) self->on_ready(socket, watch, direction, ec);
        });
  };
  if ((watch->wanted & CURL_POLL_IN) != 0 && !watch->reading) {
    watch->reading = true;
    start(Wait::wait_read, CURL_CSELECT_IN);
  }
  if ((watch->wanted & CURL_POLL_OUT) != 0 && !watch->writing) {
    watch->writing = true;
    start(Wait::wait_write, CURL_CSELECT_OUT);
  }
}

void CurlMulti::on_ready(curl_socket_t socket, const std::shared_ptr<Watch>& watch, int direction,
                         boost::system::error_code ec) {
  const bool reading = direction == CURL_CSELECT_IN;
  (reading ? watch->reading : watch->writing) = false;
  const auto current = [&] {
    const auto it = watches_.find(socket);
    return it != watches_.end() && it->second == watch;
  };
  if (ec == asio::error::operation_aborted || !current()) return;
  if ((watch->wanted & (reading ? CURL_POLL_IN : CURL_POLL_OUT)) == 0) return;
  drive(socket, ec ? CURL_CSELECT_ERR : direction);
  // Asio waits are one-shot; keep watching while curl still wants this socket.
  if (current()) arm(socket, watch);
}

void CurlMulti::set_timer(long timeout_ms) {
  if (closing_) return;
  if (timeout_ms < 0) {
    timer_.cancel();
    return;
  }
  // Even a zero time-out goes through the timer: curl must not be re-entered from inside
  // one of its own callbacks.
  timer_.expires_after(std::chrono::milliseconds(timeout_ms));
  timer_.async_wait([weak = weak_from_this()](boost::system::error_code ec) {
    if (ec) return;
    if (auto self = weak.lock()) self->drive(CURL_SOCKET_TIMEOUT, 0);
  });
}

void CurlMulti::drive(curl_socket_t socket, int select) {
  int running = 0;
  curl_multi_socket_action(multi_, socket, select, &running);
  finish_completed();
}

void CurlMulti::finish_completed() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    void* owner = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
    const CURLcode result = message->data.result;
    // on_done removes the handle, which invalidates `message`; read it first.
    if (owner != nullptr) static_cast<Transfer*>(owner)->on_done(result);
  }
}

}  // namespace loomi::net::detail

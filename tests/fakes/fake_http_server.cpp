/*
 * Plays scripted HTTP replies over real loopback sockets. One thread accepts connections and gives
 * each a worker, which reads a request, records it, asks the matching handler for a response and
 * sends that piece by piece, then reads the next request on the same connection. One mutex guards
 * the routes, the recorded requests, the open descriptors and the stopping flag; one condition
 * variable announces changes to waiting tests and pausing workers. Stopping shuts the sockets
 * down, joins the acceptor and then the workers, and closes the listening socket last.
 */
#include "fake_http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <exception>
#include <system_error>

#include "http_wire.hpp"

namespace loomi::fakes {

namespace {

// Reads errno at the moment of the call, so it has to run before any cleanup that could change it,
// as the constructor does before closing its socket.
std::system_error socket_error(const char* what) {
  return std::system_error(errno, std::generic_category(), what);
}

// send may take only part of the data, so the loop drops what was accepted and goes on.
// MSG_NOSIGNAL turns a client that hung up into a false result instead of a SIGPIPE that would end
// the test process. The counter grows by what the kernel accepted, which the client may not have
// read yet.
bool send_all(int fd, std::string_view data, std::atomic<std::uint64_t>* counter = nullptr) {
  while (!data.empty()) {
    const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(sent));
    if (counter != nullptr) counter->fetch_add(static_cast<std::uint64_t>(sent));
  }
  return true;
}

// Appends whatever one successful recv delivers, up to 64 KiB, so callers loop until they have
// enough. An orderly close and an error both give false.
bool read_more(int fd, std::string& into) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
}

// A missing header, or one that does not start with a digit, leaves the length at 0, and the
// request is then taken to have no body.
std::size_t content_length(const RecordedRequest& request) {
  const auto value = request.header("Content-Length");
  std::size_t length = 0;
  if (value) std::from_chars(value->data(), value->data() + value->size(), length);
  return length;
}

}  // namespace

FakeHttpServer::FakeHttpServer() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw socket_error("socket");
  const int yes = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 64) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const auto error = socket_error("bind/listen");
    ::close(listen_fd_);
    throw error;
  }
  port_ = ntohs(address.sin_port);
  // The thread starts last, once the descriptor and the port are set. Clients may connect even
  // before it runs, since the listening socket queues them.
  acceptor_ = std::thread([this] { accept_loop(); });
}

FakeHttpServer::~FakeHttpServer() { stop(); }

std::string FakeHttpServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string FakeHttpServer::url(std::string_view target) const {
  return base_url() + std::string(target);
}

void FakeHttpServer::on(std::string method, std::string path, Handler handler) {
  std::lock_guard lock(mutex_);
  // Registering the same method and path again replaces the old handler, so there is at most one
  // route for each pair.
  std::erase_if(routes_, [&](const Route& r) { return r.method == method && r.path == path; });
  routes_.push_back(Route{std::move(method), std::move(path), std::move(handler)});
}

void FakeHttpServer::set_fallback(Handler handler) {
  std::lock_guard lock(mutex_);
  fallback_ = std::move(handler);
}

std::vector<RecordedRequest> FakeHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t FakeHttpServer::request_count() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

bool FakeHttpServer::wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

bool FakeHttpServer::wait_for_open_connections_at_most(std::size_t count,
                                                       std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return open_fds_.size() <= count; });
}

std::size_t FakeHttpServer::open_connections() const {
  std::lock_guard lock(mutex_);
  return open_fds_.size();
}

void FakeHttpServer::stop() {
  {
    std::lock_guard lock(mutex_);
    // A repeated call returns here, which lets a test stop the server itself before the destructor
    // does so again.
    if (stopping_) return;
    stopping_ = true;
    // Shutting sockets down (not closing them) wakes blocked accept/recv/send calls while
    // the descriptors stay ours, so their numbers cannot be reused under a worker.
    ::shutdown(listen_fd_, SHUT_RDWR);
    for (const int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  changed_.notify_all();
  // The acceptor is joined first because it is the thread that adds workers; after that the list
  // can be walked without the lock. The lock must already be released, as workers need it to
  // finish.
  if (acceptor_.joinable()) acceptor_.join();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  ::close(listen_fd_);
}

void FakeHttpServer::accept_loop() {
  for (;;) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    // The stopping flag is read under the same lock that adds the descriptor. A connection
    // accepted during a stop is therefore either in the set, where stop shuts it down, or closed
    // right here.
    std::lock_guard lock(mutex_);
    if (stopping_) {
      if (fd >= 0) ::close(fd);
      return;
    }
    if (fd < 0) {
      // An interrupted call, or a client that gave up before being accepted, concerns one attempt
      // only; other errors end the loop.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    // With TCP_NODELAY small pieces leave at once instead of being held back and merged, which
    // keeps the scripted timing visible to the client.
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    open_fds_.insert(fd);
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

void FakeHttpServer::serve(int fd) {
  // Outlives a single request: bytes read beyond one body stay here as the start of the next
  // request on the connection.
  std::string pending;
  for (;;) {
    std::size_t head_end;
    bool connected = true;
    while (connected && (head_end = pending.find("\r\n\r\n")) == std::string::npos) {
      connected = read_more(fd, pending);
    }
    if (!connected) break;
    auto request = wire::parse_head(std::string_view(pending).substr(0, head_end));
    if (!request) break;
    // The 4 is the length of the blank-line marker: with a head of 50 bytes, 54 are removed and
    // the body starts at position 0.
    pending.erase(0, head_end + 4);
    const std::size_t body_length = content_length(*request);
    while (connected && pending.size() < body_length) connected = read_more(fd, pending);
    if (!connected) break;
    request->body = pending.substr(0, body_length);
    pending.erase(0, body_length);
    {
      std::lock_guard lock(mutex_);
      // Recorded before the handler runs, so a test can wait for a request whose handler is still
      // blocking.
      requests_.push_back(*request);
    }
    changed_.notify_all();

    const ScriptedResponse response = respond_to(*request);
    if (!answer(fd, response)) break;
    const auto connection = request->header("Connection");
    if (connection && wire::iequals(*connection, "close")) break;
  }
  {
    // Erasing and closing happen under one lock. Otherwise stop could shut down a number that was
    // already closed and given to another socket.
    std::lock_guard lock(mutex_);
    open_fds_.erase(fd);
    ::close(fd);
  }
  changed_.notify_all();
}

ScriptedResponse FakeHttpServer::respond_to(const RecordedRequest& request) {
  // The handler is copied out under the lock and called after its release, so one that blocks does
  // not hold up other connections or the test's own queries.
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    for (const Route& route : routes_) {
      if (route.method == request.method && route.path == request.path()) handler = route.handler;
    }
    if (!handler) handler = fallback_;
  }
  if (!handler) return ScriptedResponse::text(404, "no route for " + request.target);
  try {
    // An exception leaving a worker thread would end the whole process; it is turned into a 500
    // whose body names the cause.
    return handler(request);
  } catch (const std::exception& error) {
    return ScriptedResponse::text(500, std::string("handler threw: ") + error.what());
  }
}

bool FakeHttpServer::pause(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  if (delay <= std::chrono::milliseconds::zero()) return !stopping_;
  // True means the full delay has passed, false that the server is stopping. The predicate keeps
  // notifications about requests or connections from cutting the wait short.
  return !changed_.wait_for(lock, delay, [&] { return stopping_; });
}

bool FakeHttpServer::wait_for_piece(int fd, const BodyPiece& piece) {
  // In small steps, so that a client hanging up while the body waits is seen at once: the
  // connection then closes on our side too, and a test sees it in open_connections().
  const auto step = std::chrono::milliseconds(5);
  const auto due = std::chrono::steady_clock::now() + piece.delay;
  for (;;) {
    const bool delay_over = std::chrono::steady_clock::now() >= due;
    // A piece without a gate counts as open. Delay and gate run side by side, so the piece goes
    // out when the later of the two is done.
    const bool gate_open = !piece.gate.valid() ||
                           piece.gate.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
    if (delay_over && gate_open) return pause(std::chrono::milliseconds::zero());
    if (!pause(step)) return false;
    // A poll with a zero time-out only looks. POLLRDHUP also reports a client that closed just its
    // sending side.
    pollfd watch{fd, POLLRDHUP, 0};
    if (::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
      return false;
    }
  }
}

// The result tells serve whether the connection can take another request; false makes it close.
bool FakeHttpServer::answer(int fd, const ScriptedResponse& response) {
  if (!pause(response.head_delay)) return false;
  if (response.never_answer) {
    // Hold on until the server stops, or until the client gives up and hangs up.
    for (;;) {
      if (!pause(std::chrono::milliseconds(20))) return false;
      pollfd watch{fd, POLLRDHUP, 0};
      if (::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
        return false;
      }
    }
  }
  if (!send_all(fd, wire::response_head(response))) return false;

  const bool chunked = response.framing == Framing::chunked;
  auto* const counter = response.body_bytes_written.get();
  std::size_t pieces_sent = 0;
  // Counts pieces as sent, with repeats included: one piece repeated three times and a limit of 2
  // stops after the second copy.
  const auto cut_here = [&] {
    return response.close_after_pieces && pieces_sent >= *response.close_after_pieces;
  };
  for (const BodyPiece& piece : response.body) {
    for (std::size_t i = 0; i < piece.repeat; ++i) {
      // Called anew for each repeat, so the delay applies before every copy and not just the
      // first.
      if (cut_here() || !wait_for_piece(fd, piece)) return false;
      if (chunked) {
        // An empty chunk would end the body; skip it but keep the delay.
        if (!piece.data.empty()) {
          char size_line[32];
          // The chunk size is written in hexadecimal: 26 bytes give "1a". Only the data itself
          // goes to the counter, not this line or the closing line break.
          const int n = std::snprintf(size_line, sizeof size_line, "%zx\r\n", piece.data.size());
          if (!send_all(fd, std::string_view(size_line, static_cast<std::size_t>(n))) ||
              !send_all(fd, piece.data, counter) || !send_all(fd, "\r\n")) {
            return false;
          }
        }
      } else if (!send_all(fd, piece.data, counter)) {
        return false;
      }
      ++pieces_sent;
    }
  }
  // If the limit is reached exactly at the last piece, the final zero chunk is left out and the
  // client sees a body without an end.
  if (chunked) return !cut_here() && send_all(fd, "0\r\n\r\n");
  // With a longer announced length the client waits for bytes that never come: close.
  return !cut_here() &&
         response.announced_length.value_or(response.body_size()) <= response.body_size();
}

}  // namespace loomi::fakes

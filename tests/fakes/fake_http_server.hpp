#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "recorded_request.hpp"
#include "scripted_response.hpp"

namespace loomi::fakes {

// A loopback HTTP/1.1 server for tests, scripted per route:
//
//   FakeHttpServer server;
//   server.on("POST", "/v2/chat", [](const RecordedRequest& r) {
//     return ScriptedResponse::text(200, r.body);
//   });
//   ... point the code under test at server.url("/v2/chat") ...
//   EXPECT_EQ(server.requests().at(0).header("x-api-key"), "k");
//
// It listens on 127.0.0.1 on a port of the kernel's choosing and serves each connection
// on its own thread with plain blocking sockets, so it shares nothing with the code under
// test. Keep-alive is supported; request bodies must come with a Content-Length.
// Unknown routes get a 404 (see set_fallback). Stopping never hangs, however the clients
// behave: every blocked read, write and scripted wait is woken up.
class FakeHttpServer {
 public:
  using Handler = std::function<ScriptedResponse(const RecordedRequest&)>;

  // Binds and starts serving; throws std::system_error when the socket cannot be set up.
  FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;
  ~FakeHttpServer();

  std::uint16_t port() const { return port_; }
  std::string base_url() const;                    // "http://127.0.0.1:PORT"
  std::string url(std::string_view target) const;  // base_url() + target

  // Routes match the method exactly and the path without its query. Later calls for the
  // same route replace earlier ones.
  void on(std::string method, std::string path, Handler handler);
  void set_fallback(Handler handler);

  std::vector<RecordedRequest> requests() const;
  std::size_t request_count() const;
  // Both return false when the condition did not hold within `timeout`.
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const;
  bool wait_for_open_connections_at_most(std::size_t count,
                                         std::chrono::milliseconds timeout) const;
  std::size_t open_connections() const;

  // Closes every connection and joins all threads; the destructor calls it.
  void stop();

 private:
  struct Route {
    std::string method;
    std::string path;
    Handler handler;
  };

  void accept_loop();
  void serve(int fd);
  ScriptedResponse respond_to(const RecordedRequest& request);
  // False when the connection must be closed afterwards.
  bool answer(int fd, const ScriptedResponse& response);
  // Sleeps unless stopping; false when the server is stopping.
  bool pause(std::chrono::milliseconds delay);
  // Waits out a body piece's delay and gate; false when the server is stopping or the client
  // hung up meanwhile.
  bool wait_for_piece(int fd, const BodyPiece& piece);

  int listen_fd_ = -1;
  std::uint16_t port_ = 0;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  std::vector<Route> routes_;
  Handler fallback_;
  std::vector<RecordedRequest> requests_;
  std::set<int> open_fds_;
  std::vector<std::thread> workers_;  // touched only by the accept thread until it is joined
  std::thread acceptor_;
};

}  // namespace loomi::fakes

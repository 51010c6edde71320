#include "standin_server.hpp"

#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <optional>
#include <string_view>

#include "accept_backoff.hpp"
#include "caller_guard.hpp"

namespace standin {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

constexpr auto as_result = asio::as_tuple(asio::use_awaitable);

// After refusing a request that was not read in full, this much of the rest is read and dropped
// before closing, so that the caller's sending ends and it can read the answer (closing with
// unread data would reset the connection and lose the answer on the way).
constexpr std::size_t drain_limit = 8 * max_body_bytes;

struct Connection {
  std::uint16_t port;  // the listening port, which a Host header must name
  std::chrono::milliseconds idle_timeout;
};

// The path of a request target: a query string or fragment may carry a key (`?api_key=...`),
// and keys are never logged.
std::string_view path_only(std::string_view target) {
  return target.substr(0, target.find_first_of("?#"));
}

void log_line(std::string_view method, std::string_view target, bool key_given, int status,
              std::chrono::steady_clock::duration took) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  const std::string_view path = path_only(target);
  std::printf("%.*s %.*s -> %d (%lld ms, key %s)\n", static_cast<int>(method.size()), method.data(),
              static_cast<int>(path.size()), path.data(), status, static_cast<long long>(ms),
              key_given ? "given" : "missing");
  std::fflush(stdout);
}

std::optional<std::string_view> header(const http::request<http::string_body>& request, http::field name) {
  const auto it = request.find(name);
  if (it == request.end()) return std::nullopt;
  return it->value();
}

// The answer to a request that could not be read: nothing when the connection just ended or went
// idle, else the status that says what was wrong with it.
std::optional<RouteReply> unreadable_answer(const beast::error_code& error) {
  if (error == http::error::body_limit) {
    return error_reply(413, "Request body larger than " + std::to_string(max_body_bytes) + " bytes");
  }
  if (error == http::error::header_limit) return error_reply(431, "Request header too large");
  const bool http_fault = error.category() == http::make_error_code(http::error::bad_method).category();
  if (http_fault && error != http::error::end_of_stream && error != http::error::partial_message) {
    return error_reply(400, "Malformed HTTP request");
  }
  return std::nullopt;
}

// Who is calling decides the answer before any route sees the request.
std::optional<RouteReply> refusal(const http::request<http::string_body>& request, std::uint16_t port) {
  if (!host_is_ours(header(request, http::field::host), port)) {
    return error_reply(421, "This server answers only to 127.0.0.1:" + std::to_string(port) + " and localhost:" +
                                std::to_string(port));
  }
  if (judge_origin(header(request, http::field::origin)) == OriginVerdict::foreign) {
    return error_reply(403, "Origin not allowed");
  }
  return std::nullopt;
}

http::response<http::string_body> make_response(RouteReply reply, unsigned version, bool keep_alive,
                                                OriginVerdict origin, bool preflight) {
  http::response<http::string_body> response;
  response.result(static_cast<unsigned>(reply.status));
  response.version(version);
  response.set(http::field::server, "quorvex-relay-standin");
  response.set(http::field::vary, "Origin");
  // Browsers read these only together with an allowed origin, and only the page's is ever named.
  if (origin == OriginVerdict::allowed) {
    response.set(http::field::access_control_allow_origin, std::string(allowed_origin));
  }
  if (preflight && origin != OriginVerdict::foreign) {
    response.set(http::field::access_control_allow_methods, "POST, OPTIONS");
    response.set(http::field::access_control_allow_headers, "Content-Type, X-Api-Key, X-Requested-With");
    response.set(http::field::access_control_max_age, "600");
  }
  const bool bodiless = reply.status < 200 || reply.status == 204 || reply.status == 304;
  if (!bodiless) {
    if (!reply.content_type.empty()) response.set(http::field::content_type, reply.content_type);
    response.body() = std::move(reply.body);
  }
  response.keep_alive(keep_alive);
  // Bodiless statuses carry no Content-Length at all.
  if (!bodiless) response.prepare_payload();
  return response;
}

// Ends our side, then reads and drops what the caller still sends, for at most the idle time-out.
asio::awaitable<void> close_after_draining(beast::tcp_stream& stream, std::chrono::milliseconds idle_timeout) {
  beast::error_code ignored;
  stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  std::array<char, 16 * 1024> sink{};
  std::size_t drained = 0;
  stream.expires_after(idle_timeout);
  while (drained < drain_limit) {
    auto [error, read] = co_await stream.async_read_some(asio::buffer(sink), as_result);
    if (error) break;
    drained += read;
  }
  stream.socket().close(ignored);
}

asio::awaitable<void> session(asio::ip::tcp::socket socket, RelayRoutes& routes, Connection connection) {
  beast::tcp_stream stream(std::move(socket));
  beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(max_body_bytes);
    // The time-out covers waiting for a request and reading all of it: a caller that goes quiet
    // half-way is dropped instead of holding the connection for ever.
    stream.expires_after(connection.idle_timeout);
    [[maybe_unused]] auto [read_error, read_bytes] = co_await http::async_read(stream, buffer, parser, as_result);
    const auto started = std::chrono::steady_clock::now();
    if (read_error) {
      auto answer = unreadable_answer(read_error);
      if (!answer) break;
      const int status = answer->status;
      auto response = make_response(std::move(*answer), 11 /* HTTP/1.1 */, false, OriginVerdict::absent, false);
      stream.expires_after(connection.idle_timeout);
      [[maybe_unused]] auto [write_error, written] = co_await http::async_write(stream, response, as_result);
      const bool header_read = parser.is_header_done();
      log_line(header_read ? std::string_view(parser.get().method_string()) : "-",
               header_read ? std::string_view(parser.get().target()) : "-",
               header_read && parser.get().count("X-Api-Key") > 0, status, std::chrono::steady_clock::now() - started);
      if (!write_error) co_await close_after_draining(stream, connection.idle_timeout);
      co_return;
    }
    stream.expires_never();  // a reply from a local model may take long; the caller waits for it

    auto& incoming = parser.get();
    RouteRequest request;
    request.method = std::string(incoming.method_string());
    request.target = std::string(incoming.target());
    if (const auto key = incoming.find("X-Api-Key"); key != incoming.end()) {
      request.api_key = std::string(key->value());
    }
    request.body = std::move(incoming.body());
    const bool key_given = request.api_key.has_value();
    const std::string method = request.method;
    const std::string target = request.target;
    const OriginVerdict origin = judge_origin(header(incoming, http::field::origin));

    auto refused = refusal(incoming, connection.port);
    RouteReply reply;
    if (refused) {
      reply = *refused;
    } else {
      reply = co_await routes.handle(std::move(request));
    }
    const int status = reply.status;
    // A refusal carries no cross-origin headers, whoever the Origin names.
    auto response = make_response(std::move(reply), incoming.version(), incoming.keep_alive(),
                                  refused ? OriginVerdict::absent : origin, !refused && method == "OPTIONS");
    const bool keep_alive = response.keep_alive();
    stream.expires_after(connection.idle_timeout);
    [[maybe_unused]] auto [write_error, written] = co_await http::async_write(stream, response, as_result);
    if (write_error) break;
    log_line(method, target, key_given, status, std::chrono::steady_clock::now() - started);
    if (!keep_alive) break;
  }
  beast::error_code ignored;
  stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
}

}  // namespace

asio::awaitable<void> serve(asio::ip::tcp::acceptor& acceptor, RelayRoutes& routes,
                            std::chrono::milliseconds idle_timeout) {
  const Connection connection{acceptor.local_endpoint().port(), idle_timeout};
  AcceptBackoff backoff;
  for (;;) {
    auto [error, socket] = co_await acceptor.async_accept(as_result);
    if (error == asio::error::operation_aborted || !acceptor.is_open()) co_return;
    if (error) {
      const auto wait = backoff.after_failure();
      std::printf("accept failed (%s); waiting %lld ms\n", error.message().c_str(),
                  static_cast<long long>(wait.count()));
      std::fflush(stdout);
      asio::steady_timer timer(acceptor.get_executor(), wait);
      co_await timer.async_wait(as_result);
      continue;
    }
    backoff.after_success();
    asio::co_spawn(acceptor.get_executor(), session(std::move(socket), routes, connection), asio::detached);
  }
}

}  // namespace standin

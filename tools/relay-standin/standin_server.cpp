#include "standin_server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>

namespace standin {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

constexpr std::size_t body_limit = 16 * 1024 * 1024;

void log_line(const std::string& method, const std::string& target, bool key_given, int status,
              std::chrono::steady_clock::duration took) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  std::printf("%s %s -> %d (%lld ms, key %s)\n", method.c_str(), target.c_str(), status,
              static_cast<long long>(ms), key_given ? "given" : "missing");
  std::fflush(stdout);
}

asio::awaitable<void> session(asio::ip::tcp::socket socket, RelayRoutes& routes) {
  beast::tcp_stream stream(std::move(socket));
  beast::flat_buffer buffer;
  try {
    for (;;) {
      http::request_parser<http::string_body> parser;
      parser.body_limit(body_limit);
      co_await http::async_read(stream, buffer, parser, asio::use_awaitable);
      auto& incoming = parser.get();
      const auto started = std::chrono::steady_clock::now();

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

      RouteReply reply = co_await routes.handle(std::move(request));

      http::response<http::string_body> response;
      response.result(static_cast<unsigned>(reply.status));
      response.version(incoming.version());
      response.set(http::field::server, "quorvex-relay-standin");
      response.set(http::field::access_control_allow_origin, "*");
      if (method == "OPTIONS") {
        response.set(http::field::access_control_allow_methods, "POST, OPTIONS");
        response.set(http::field::access_control_allow_headers, "Content-Type, X-Api-Key, X-Requested-With");
        response.set(http::field::access_control_max_age, "600");
      }
      const bool bodiless = reply.status < 200 || reply.status == 204 || reply.status == 304;
      if (!bodiless) {
        if (!reply.content_type.empty()) response.set(http::field::content_type, reply.content_type);
        response.body() = std::move(reply.body);
      }
      response.keep_alive(incoming.keep_alive());
      // Bodiless statuses carry no Content-Length at all.
      if (!bodiless) response.prepare_payload();
      const bool keep_alive = response.keep_alive();
      co_await http::async_write(stream, response, asio::use_awaitable);
      log_line(method, target, key_given, reply.status, std::chrono::steady_clock::now() - started);
      if (!keep_alive) break;
    }
  } catch (const boost::system::system_error&) {
    // The peer went away or sent something that is not HTTP: drop the connection.
  }
  beast::error_code ignored;
  stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
}

}  // namespace

asio::awaitable<void> serve(asio::ip::tcp::acceptor& acceptor, RelayRoutes& routes) {
  for (;;) {
    auto [error, socket] = co_await acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
    if (error == asio::error::operation_aborted || !acceptor.is_open()) co_return;
    if (error) continue;
    asio::co_spawn(acceptor.get_executor(), session(std::move(socket), routes), asio::detached);
  }
}

}  // namespace standin

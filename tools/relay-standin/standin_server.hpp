#pragma once

// The stand-in's HTTP/1.1 server: loopback only, one coroutine per connection, keep-alive, and
// one log line per request (method, path, status, time; never the key). It refuses callers that
// are not this machine's own (see caller_guard.hpp), bodies over max_body_bytes, and closes a
// connection idle for longer than its time-out.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstddef>

#include "relay_routes.hpp"

namespace standin {

// Every relay request is a prompt and its conversation: a mebibyte is far more than any needs.
inline constexpr std::size_t max_body_bytes = 1024 * 1024;

// Accepts connections until the acceptor is closed.
boost::asio::awaitable<void> serve(boost::asio::ip::tcp::acceptor& acceptor, RelayRoutes& routes,
                                   std::chrono::milliseconds idle_timeout);

}  // namespace standin

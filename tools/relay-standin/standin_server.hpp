#pragma once

// The stand-in's HTTP/1.1 server: loopback only, one coroutine per connection, keep-alive, and
// one log line per request (method, path, status, time; never the key).

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>

#include "relay_routes.hpp"

namespace standin {

// Accepts connections until the acceptor is closed.
boost::asio::awaitable<void> serve(boost::asio::ip::tcp::acceptor& acceptor, RelayRoutes& routes);

}  // namespace standin

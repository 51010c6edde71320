// quorvex-relay-standin [OPTIONS]: a local stand-in of the relay service on 127.0.0.1, so that
// the application can be tried end to end with no network. See --help.

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "relay_routes.hpp"
#include "standin_options.hpp"
#include "standin_server.hpp"

// The exit status is 2 for bad options, 1 when the port cannot be opened, and 0 after the help
// text or a stop by signal.
int main(int argc, char** argv) {
  namespace asio = boost::asio;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const auto options = standin::parse_options(arguments);
  if (!options) {
    std::cerr << "quorvex-relay-standin: " << options.error() << "\n\n" << standin::usage_text();
    return 2;
  }
  if (options->help) {
    std::cout << standin::usage_text();
    return 0;
  }

  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io);
  try {
    const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), options->port);
    acceptor.open(endpoint.protocol());
    // This has to come before bind to have an effect; it lets a restarted process take the port
    // while old connections are still in TIME_WAIT.
    acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen();
  } catch (const boost::system::system_error& error) {
    std::cerr << "quorvex-relay-standin: cannot listen on 127.0.0.1:" << options->port << ": "
              << error.code().message() << "\n";
    return 1;
  }

  standin::RelayRoutes routes(*options, io.get_executor());
  asio::signal_set signals(io, SIGINT, SIGTERM);
  // Closing the acceptor ends a pending accept, and stop makes run return without waiting for open
  // connections. The overload with an error code keeps close from throwing inside the handler.
  signals.async_wait([&](const boost::system::error_code&, int) {
    boost::system::error_code ignored;
    acceptor.close(ignored);
    io.stop();
  });

  // The port is read back from the socket, so a requested port of 0 would show as the one the
  // system picked.
  std::printf("quorvex-relay-standin listening on http://127.0.0.1:%u%s (%s)\n",
              static_cast<unsigned>(acceptor.local_endpoint().port()), std::string(standin::base_path).c_str(),
              options->use_ollama ? "Ollama replies when 127.0.0.1:11434 answers, else demonstration replies"
                                  : "demonstration replies");
  // Piped output is block-buffered, so without the flush a parent process waiting for this line
  // would not see it while the server runs.
  std::fflush(stdout);

  asio::co_spawn(io, standin::serve(acceptor, routes, options->idle_timeout), asio::detached);
  io.run();
  return 0;
}

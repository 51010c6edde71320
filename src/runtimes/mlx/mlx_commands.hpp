#pragma once

// `local_mlx_probe`: whether an MLX-LM server answers and which models it serves, in the same
// record as the Ollama probe. Every failure of the server or the network is reported inside the
// result; only a client that cannot be built fails the command.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/command_registry.hpp"

namespace loomi::runtimes::mlx {

inline constexpr std::string_view not_running_text =
    "mlx_lm.server is not running at the specified address";

boost::asio::awaitable<app::CommandOutcome> run_local_mlx_probe(boost::asio::any_io_executor executor,
                                                                std::optional<std::string> base_url);

}  // namespace loomi::runtimes::mlx

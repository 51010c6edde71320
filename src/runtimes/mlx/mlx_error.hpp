#pragma once

// What can go wrong asking a local MLX-LM server (mlx_lm.server) for its models, one variant per
// way, each with one fixed display text prefixed "mlx: ".

#include <string>
#include <variant>

#include "loomi/net/failure.hpp"

namespace loomi::runtimes::mlx {

struct Timeout {};
struct ConnectionRefused {};
struct EndpointNotFound {};
struct Other {
  std::string message;
};

using MlxError = std::variant<Timeout, ConnectionRefused, EndpointNotFound, Other>;

std::string display(const MlxError& error);

// A time-out wins over a failed connect: a connect that timed out is still a time-out.
MlxError classify_request_error(const net::Failure& failure);

}  // namespace loomi::runtimes::mlx

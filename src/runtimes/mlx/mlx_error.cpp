/*
 * Maps network failures to the MlxError variant and the variant to its display text.
 */
#include "runtimes/mlx/mlx_error.hpp"

namespace loomi::runtimes::mlx {

std::string display(const MlxError& error) {
  if (std::holds_alternative<Timeout>(error)) return "mlx: request timed out";
  if (std::holds_alternative<ConnectionRefused>(error)) {
    return "mlx: connection refused (is mlx_lm.server running?)";
  }
  if (std::holds_alternative<EndpointNotFound>(error)) return "mlx: endpoint not found";
  // The checks above leave only Other. A new alternative needs its own check before this line, or
  // std::get throws std::bad_variant_access.
  return "mlx: " + std::get<Other>(error).message;
}

MlxError classify_request_error(const net::Failure& failure) {
  if (failure.kind == net::FailureKind::timeout) return Timeout{};
  if (failure.kind == net::FailureKind::connect) return ConnectionRefused{};
  // Other failure kinds keep the network layer's own message.
  return Other{failure.message};
}

}  // namespace loomi::runtimes::mlx

/*
 * Turns a failed request into an Ollama error variant, and a variant into its display text; a
 * failure that is neither a time-out nor a failed connect keeps its own message.
 */
#include "runtimes/ollama/ollama_error.hpp"

namespace loomi::runtimes::ollama {

std::string display(const OllamaError& error) {
  if (std::holds_alternative<Timeout>(error)) return "ollama: request timed out";
  if (std::holds_alternative<ModelNotFound>(error)) return "ollama: model not found";
  if (std::holds_alternative<ConnectionRefused>(error)) {
    return "ollama: connection refused (is Ollama running?)";
  }
  if (std::holds_alternative<OutOfMemory>(error)) return "ollama: out of memory";
  // The checks above leave Other as the last alternative; one added to the variant without its own
  // check would make std::get throw here.
  return "ollama: " + std::get<Other>(error).message;
}

OllamaError classify_request_error(const net::Failure& failure) {
  if (failure.kind == net::FailureKind::timeout) return Timeout{};
  if (failure.kind == net::FailureKind::connect) return ConnectionRefused{};
  return Other{failure.message};
}

}  // namespace loomi::runtimes::ollama

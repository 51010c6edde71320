#pragma once

// What can go wrong talking to a local Ollama server, one variant per way, each with one fixed
// display text prefixed "ollama: ". The commands report these inside their results, so the page
// can tell "not running" from "out of memory" and offer the cloud instead.

#include <string>
#include <variant>

#include "loomi/net/failure.hpp"

namespace loomi::runtimes::ollama {

struct Timeout {};
struct ModelNotFound {};
struct ConnectionRefused {};
struct OutOfMemory {};
struct Other {
  std::string message;
};

using OllamaError = std::variant<Timeout, ModelNotFound, ConnectionRefused, OutOfMemory, Other>;

std::string display(const OllamaError& error);

// A time-out wins over a failed connect: a connect that timed out is still a time-out.
OllamaError classify_request_error(const net::Failure& failure);

}  // namespace loomi::runtimes::ollama

#pragma once

#include <string>

namespace loomi::net {

// Callers decide on retries and user-facing wording by kind; the message is for logs.
enum class FailureKind { timeout, connect, other };

struct Failure {
  FailureKind kind = FailureKind::other;
  // libcurl's description of what went wrong, with its detail text when it gave one.
  std::string message;
};

const char* to_string(FailureKind kind);

}  // namespace loomi::net

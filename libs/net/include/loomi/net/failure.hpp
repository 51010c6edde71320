#pragma once

#include <string>

namespace loomi::net {

// Callers decide on retries and user-facing wording by kind; the message is for logs.
// `body_too_large`: the decoded body grew past the request's cap (see ClientOptions).
enum class FailureKind { timeout, connect, body_too_large, other };

struct Failure {
  FailureKind kind = FailureKind::other;
  // What went wrong: libcurl's description with its detail text when it gave one, or our
  // own text for a failure the client decided on (a body past its cap).
  std::string message;
};

// The kind as display text: "timeout", "connect", "body too large", "other".
const char* to_string(FailureKind kind);

}  // namespace loomi::net

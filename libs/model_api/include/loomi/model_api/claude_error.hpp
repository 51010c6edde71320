#pragma once

// The error of the Messages API client and of the code that calls it. It stays a typed value
// on the way up; only the caller at its edge turns it into text (to_display_text).

#include <cstdint>
#include <string>
#include <variant>

#include "loomi/net/failure.hpp"

namespace loomi::model_api {

struct ClaudeError {
  struct Api {
    std::string message;
    bool operator==(const Api&) const = default;
  };
  struct ApiStatus {
    std::uint16_t status = 0;
    std::string message;
    bool operator==(const ApiStatus&) const = default;
  };
  struct Authentication {
    std::string message;
    bool operator==(const Authentication&) const = default;
  };
  struct PermissionDenied {
    std::string message;
    bool operator==(const PermissionDenied&) const = default;
  };
  struct Tool {
    std::string message;
    bool operator==(const Tool&) const = default;
  };
  // A local input/output failure, by its description.
  struct Io {
    std::string failure;
    bool operator==(const Io&) const = default;
  };
  // The JSON reader's or writer's description.
  struct Json {
    std::string failure;
    bool operator==(const Json&) const = default;
  };
  struct Http {
    net::Failure failure;
    bool operator==(const Http& other) const {
      return failure.kind == other.failure.kind && failure.message == other.failure.message;
    }
  };
  struct RateLimited {
    bool operator==(const RateLimited&) const = default;
  };
  struct ContextWindowExceeded {
    bool operator==(const ContextWindowExceeded&) const = default;
  };
  struct MaxTokensReached {
    bool operator==(const MaxTokensReached&) const = default;
  };
  struct Cancelled {
    bool operator==(const Cancelled&) const = default;
  };
  struct Configuration {
    std::string message;
    bool operator==(const Configuration&) const = default;
  };
  struct Mcp {
    std::string message;
    bool operator==(const Mcp&) const = default;
  };
  // Shown as its message alone.
  struct Other {
    std::string message;
    bool operator==(const Other&) const = default;
  };

  std::variant<Api, ApiStatus, Authentication, PermissionDenied, Tool, Io, Json, Http, RateLimited,
               ContextWindowExceeded, MaxTokensReached, Cancelled, Configuration, Mcp, Other>
      value;
  bool operator==(const ClaudeError&) const = default;
};

// The one text a user sees for the error ("Rate limit exceeded", "API error 500: ...").
std::string to_display_text(const ClaudeError& error);

}  // namespace loomi::model_api

/*
 * Sorts curl result codes into the failure kinds and builds the message that goes with each one.
 */
#include <string>

#include "curl_failure.hpp"

namespace loomi::net {

const char* to_string(FailureKind kind) {
  switch (kind) {
    case FailureKind::timeout:
      return "timeout";
    case FailureKind::connect:
      return "connect";
    case FailureKind::body_too_large:
      return "body too large";
    case FailureKind::other:
      return "other";
  }
  return "other";
}

namespace detail {

FailureKind classify(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return FailureKind::timeout;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return FailureKind::connect;
    default:
      return FailureKind::other;
  }
}

Failure failure_from_curl(CURLcode code, std::string_view detail) {
  std::string message = curl_easy_strerror(code);
  // Trailing line breaks are stripped so the message does not end in one: "abc\r\n" is appended as
  // ": abc", and a detail made only of line breaks adds nothing, not even the colon.
  while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) {
    detail.remove_suffix(1);
  }
  if (!detail.empty()) {
    message += ": ";
    message += detail;
  }
  return Failure{classify(code), std::move(message)};
}

}  // namespace detail
}  // namespace loomi::net

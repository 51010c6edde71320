// The client's error type and the two small readers behind its retry and failure handling.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loomi/model_api/claude_error.hpp"
#include "loomi/model_api/parse_api_error.hpp"
#include "loomi/model_api/retry_after.hpp"

namespace loomi::model_api {
namespace {

using E = ClaudeError;

TEST(ClaudeErrorText, EachKindShowsItsOwnText) {
  struct Case {
    ClaudeError error;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{E::Api{"bad"}}, "API error: bad"},
      {{E::ApiStatus{503, "down"}}, "API error 503: down"},
      {{E::Authentication{"no key"}}, "Authentication error: no key"},
      {{E::PermissionDenied{"nope"}}, "Permission denied: nope"},
      {{E::Tool{"broke"}}, "Tool error: broke"},
      {{E::Io{"disk full"}}, "IO error: disk full"},
      {{E::Json{"bad utf-8"}}, "JSON error: bad utf-8"},
      {{E::Http{net::Failure{net::FailureKind::timeout, "Timeout was reached"}}},
       "HTTP error: Timeout was reached"},
      {{E::RateLimited{}}, "Rate limit exceeded"},
      {{E::ContextWindowExceeded{}}, "Context window exceeded"},
      {{E::MaxTokensReached{}}, "Max tokens reached"},
      {{E::Cancelled{}}, "Cancelled"},
      {{E::Configuration{"no model"}}, "Configuration error: no model"},
      {{E::Mcp{"server gone"}}, "MCP error: server gone"},
      {{E::Other{"just this"}}, "just this"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_display_text(c.error), c.text);
}

constexpr std::string_view error_object =
    R"({"type":"error","error":{"type":"some_error","message":"M"}})";

TEST(ParseApiError, ErrorObjectsAreReadByStatusAndOtherBodiesKeptWhole) {
  struct Case {
    const char* name;
    std::uint16_t status;
    std::string_view body;
    ClaudeError expected;
  };
  const std::vector<Case> cases = {
      {"401 object", 401, error_object, {E::Authentication{"M"}}},
      {"401 text", 401, "T", {E::ApiStatus{401, "T"}}},
      {"429 object drops the message", 429, error_object, {E::RateLimited{}}},
      {"429 text", 429, "slow down", {E::ApiStatus{429, "slow down"}}},
      {"529 object", 529, error_object, {E::ApiStatus{529, "Overloaded: M"}}},
      {"529 text", 529, "busy", {E::ApiStatus{529, "busy"}}},
      {"500 object", 500, error_object, {E::ApiStatus{500, "M"}}},
      {"403 object is no special case", 403, error_object, {E::ApiStatus{403, "M"}}},
      {"empty body", 502, "", {E::ApiStatus{502, ""}}},
      {"object lacking the message", 400, R"({"type":"error","error":{"type":"x"}})",
       {E::ApiStatus{400, R"({"type":"error","error":{"type":"x"}})"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_api_error(c.status, c.body), c.expected) << c.name;
  }
}

TEST(RetryAfter, OnlyWholeNonNegativeSecondsCount) {
  struct Case {
    std::string_view value;
    std::optional<std::uint64_t> seconds;
  };
  const std::vector<Case> cases = {
      {"3", 3},
      {"0", 0},
      {"+2", 2},
      {"007", 7},
      {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", std::nullopt},
      {"1.5", std::nullopt},
      {"-1", std::nullopt},
      {"+", std::nullopt},
      {"", std::nullopt},
      {"++2", std::nullopt},
      {" 3", std::nullopt},
      {"3\t", std::nullopt},
      {"3s", std::nullopt},
      {"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt},
      {"\xd9\xa3", std::nullopt},  // ARABIC-INDIC DIGIT THREE
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_retry_after_seconds(c.value), c.seconds) << "'" << c.value << "'";
  }
}

}  // namespace
}  // namespace loomi::model_api

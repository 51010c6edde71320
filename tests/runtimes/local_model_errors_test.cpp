// The fixed texts of the local runtimes' errors, how a failure of the HTTP library is sorted
// into them, how a 500 reply of a generation is read, and how a base URL is chosen.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "runtimes/local_server_http.hpp"
#include "runtimes/mlx/mlx_client.hpp"
#include "runtimes/mlx/mlx_error.hpp"
#include "runtimes/ollama/ollama_client.hpp"
#include "runtimes/ollama/ollama_error.hpp"

namespace loomi::runtimes {
namespace {

// Both alternatives and texts are listed by hand, so a new variant needs its own row here. The
// message of `Other` goes behind the "ollama: " prefix unchanged: "HTTP 502" gives "ollama: HTTP
// 502", and an empty message leaves the bare prefix with its trailing space.
TEST(OllamaErrorText, EachVariantHasItsFixedText) {
  const std::vector<std::pair<ollama::OllamaError, std::string>> cases = {
      {ollama::Timeout{}, "ollama: request timed out"},
      {ollama::ModelNotFound{}, "ollama: model not found"},
      {ollama::ConnectionRefused{}, "ollama: connection refused (is Ollama running?)"},
      {ollama::OutOfMemory{}, "ollama: out of memory"},
      {ollama::Other{"HTTP 502"}, "ollama: HTTP 502"},
      {ollama::Other{""}, "ollama: "},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(ollama::display(error), text);
}

// The rows differ from Ollama's: `EndpointNotFound` stands where the other has a missing model,
// and a 500 is shown as plain `Other` text.
TEST(MlxErrorText, EachVariantHasItsFixedText) {
  const std::vector<std::pair<mlx::MlxError, std::string>> cases = {
      {mlx::Timeout{}, "mlx: request timed out"},
      {mlx::ConnectionRefused{}, "mlx: connection refused (is mlx_lm.server running?)"},
      {mlx::EndpointNotFound{}, "mlx: endpoint not found"},
      {mlx::Other{"HTTP 500"}, "mlx: HTTP 500"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(mlx::display(error), text);
}

// Each failure goes through both classifiers. For `timeout` and `connect` the library's message is
// dropped, so "Connection timed out after 5000 ms" ends as "request timed out". For `other` and
// `body_too_large` the message is kept word for word behind the prefix.
TEST(ClassifyRequestError, SortsTheLibrarysFailureKinds) {
  struct Case {
    net::Failure failure;
    std::string ollama;
    std::string mlx;
  };
  const std::vector<Case> cases = {
      {{net::FailureKind::timeout, "Connection timed out after 5000 ms"},
       "ollama: request timed out", "mlx: request timed out"},
      {{net::FailureKind::connect, "Couldn't connect to server"},
       "ollama: connection refused (is Ollama running?)",
       "mlx: connection refused (is mlx_lm.server running?)"},
      {{net::FailureKind::other, "URL using bad/illegal format"},
       "ollama: URL using bad/illegal format", "mlx: URL using bad/illegal format"},
      {{net::FailureKind::body_too_large, "body larger than 16777216 bytes"},
       "ollama: body larger than 16777216 bytes", "mlx: body larger than 16777216 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failure.message);
    EXPECT_EQ(ollama::display(ollama::classify_request_error(c.failure)), c.ollama);
    EXPECT_EQ(mlx::display(mlx::classify_request_error(c.failure)), c.mlx);
  }
}

// The match is on a bare substring, so "zoom level" counts as out of memory because it contains
// "oom". A line break between "of" and "memory" prevents a match. Case is ignored for the
// comparison alone: a body that does not match is shown as received, as "Mixed Case Kept" checks.
TEST(OllamaServerError, OutOfMemoryIsAPlainCaseBlindSubstringTest) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"out of memory", "ollama: out of memory"},
      {"CUDA error: OUT OF MEMORY", "ollama: out of memory"},
      {"OOM", "ollama: out of memory"},
      {"zoom level", "ollama: out of memory"},
      {"out of\nmemory", "ollama: out of\nmemory"},
      {"o o m", "ollama: o o m"},
      {"", "ollama: "},
      {"Mixed Case Kept", "ollama: Mixed Case Kept"},
  };
  for (const auto& [body, text] : cases) {
    SCOPED_TRACE(body);
    EXPECT_EQ(ollama::display(ollama::classify_server_error(body)), text);
  }
}

TEST(LocalBaseUrl, DefaultWhenNoneTrimmedOtherwise) {
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {std::nullopt, "http://localhost:11434"},
      {"http://127.0.0.1:11434///", "http://127.0.0.1:11434"},
      {"http://host:1/base/", "http://host:1/base"},
      {"", ""},
      {"///", ""},
  };
  for (const auto& [given, expected] : cases) {
    // The placeholder keeps the row without a URL apart from the row with an empty one in a
    // failure report.
    SCOPED_TRACE(given.value_or("(none)"));
    EXPECT_EQ(local_base_url(given, ollama::default_base_url), expected);
  }
}

TEST(LocalBaseUrl, EachClientHasItsOwnDefault) {
  boost::asio::io_context io;
  auto ollama_client = ollama::OllamaClient::create(std::nullopt, io.get_executor());
  // The check has to stop the test here, since reading `base_url()` through an `expected` that
  // holds an error is undefined behaviour.
  ASSERT_TRUE(ollama_client.has_value()) << ollama_client.error();
  EXPECT_EQ(ollama_client->base_url(), "http://localhost:11434");
  auto mlx_client = mlx::MlxClient::create(std::nullopt, io.get_executor());
  ASSERT_TRUE(mlx_client.has_value()) << mlx_client.error();
  EXPECT_EQ(mlx_client->base_url(), "http://localhost:8080");
}

}  // namespace
}  // namespace loomi::runtimes

// Failures come back as values with a kind callers can act on.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "fake_http_server.hpp"
#include "loomi/net/client.hpp"
#include "run_coroutines.hpp"

namespace loomi::net {
namespace {

using boost::asio::awaitable;
using fakes::BodyPiece;
using fakes::FakeHttpServer;
using fakes::RecordedRequest;
using fakes::ScriptedResponse;
using namespace std::chrono_literals;

// Where the exchange stopped: no response at all, or a body that did not complete.
struct Result {
  // At most one of the two failures is set: without a response there is no body to read, so a send
  // failure leaves body_failure unset.
  std::optional<Failure> send_failure;
  std::optional<Failure> body_failure;
  // Filled only after a complete read; a partly received body is not kept.
  std::string body;
};

// Keeps the two stages apart, because the tests must tell a failure before the response head from
// one while the body is being read.
awaitable<Result> fetch(Client& client, Request request) {
  Result out;
  auto response = co_await client.send(std::move(request));
  if (!response) {
    out.send_failure = response.error();
    co_return out;
  }
  auto body = co_await response->read_all();
  if (body) {
    out.body = *body;
  } else {
    out.body_failure = body.error();
  }
  co_return out;
}

// A loopback port nobody listens on: bound by us, then released.
std::uint16_t unused_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed struct leaves the port at 0, which asks the system to pick a free one when the
  // socket is bound.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Goes in as the size of the buffer and is overwritten by getsockname with the size of the
  // address.
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  // The port is stored in network byte order and has to be converted before it is written into a
  // URL.
  return ntohs(address.sin_port);
}

TEST(FailureTest, RefusedConnectionIsAConnectFailure) {
  // No fake server is started here, as the point is that nothing answers on the port.
  boost::asio::io_context io;
  Client client(io.get_executor(), ClientOptions{});
  const std::string url = "http://127.0.0.1:" + std::to_string(unused_port()) + "/";

  const Result out = testing::run(io, fetch(client, Request{.url = url}));

  ASSERT_TRUE(out.send_failure.has_value());
  EXPECT_EQ(out.send_failure->kind, FailureKind::connect) << out.send_failure->message;
  // The kind is for code and the message for people; this requires the message to mention the
  // connection too.
  EXPECT_NE(out.send_failure->message.find("connect"), std::string::npos)
      << out.send_failure->message;
}

// libcurl 7.x answers a header line past its limit with a bare "Out of memory"; the failure says
// what was actually too large.
TEST(FailureTest, AnOversizedHeaderLineIsNamedAsSuch) {
  FakeHttpServer server;
  server.on("GET", "/big", [](const RecordedRequest&) {
    auto reply = ScriptedResponse::text(200, "{}", "application/json");
    // A single header value of 204800 bytes makes the line too long, while the body is just "{}".
    // The failure therefore comes from the head and shows up on the send.
    reply.headers.push_back({"X-Filler", std::string(200 * 1024, 'a')});
    return reply;
  });
  boost::asio::io_context io;
  Client client(io.get_executor(), ClientOptions{});

  const Result out = testing::run(io, fetch(client, Request{.url = server.url("/big")}));

  ASSERT_TRUE(out.send_failure.has_value());
  EXPECT_EQ(out.send_failure->kind, FailureKind::other);
  // The whole text is compared, so a change in the library's own words or in the added explanation
  // fails this test.
  EXPECT_EQ(out.send_failure->message,
            "Out of memory: the response head has a line larger than libcurl accepts");
}

struct InvalidCase {
  std::string name;
  // An empty URL stands for the address of the running server, which is not known when the table
  // is built.
  Request request;
};
void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.name; }

class InvalidRequestTest : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidRequestTest, IsRejectedWithoutReachingTheServer) {
  boost::asio::io_context io;
  FakeHttpServer server;
  Request request = GetParam().request;
  // The header cases take this path and point at a server that could answer, so the count of 0
  // below shows that the request was refused on the client's side.
  if (request.url.empty()) request.url = server.url("/x");
  Client client(io.get_executor(), ClientOptions{});

  const Result out = testing::run(io, fetch(client, request));

  ASSERT_TRUE(out.send_failure.has_value());
  EXPECT_EQ(out.send_failure->kind, FailureKind::other);
  // The wording is left open, but a caller must get some explanation.
  EXPECT_FALSE(out.send_failure->message.empty());
  EXPECT_EQ(server.request_count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, InvalidRequestTest,
    ::testing::Values(InvalidCase{"header_with_line_break",
                                  Request{.headers = {{"X-Injected", "a\r\nEvil: yes"}}}},
                      InvalidCase{"header_name_with_colon",
                                  Request{.headers = {{"Bad:Name", "v"}}}},
                      InvalidCase{"not_a_url", Request{.url = "not a url"}},
                      InvalidCase{"unsupported_scheme", Request{.url = "ftp://127.0.0.1:1/file"}}),
    [](const auto& case_info) { return case_info.param.name; });

struct TimeoutCase {
  std::string name;
  // The limit set on the client, which counts when the request brings none of its own.
  std::chrono::milliseconds client_total;
  std::optional<std::chrono::milliseconds> request_timeout;
  // Called when the request arrives, so the response is made afresh for it.
  std::function<ScriptedResponse()> script;
  // Says at which stage the time-out must strike: before the head it is a send failure, after it a
  // body failure.
  enum class Expect { success, timeout_before_head, timeout_in_body } expect;
};
void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << c.name; }

class TimeoutTest : public ::testing::TestWithParam<TimeoutCase> {};

// The fake server can delay its head or part of its body, and the limits are 300 ms or several
// seconds. The cases set the client's and the request's limits apart in both directions, so using
// the wrong one changes the outcome.
TEST_P(TimeoutTest, TheRequestTimeOutWinsOverTheClients) {
  const TimeoutCase& c = GetParam();
  boost::asio::io_context io;
  FakeHttpServer server;
  server.on("GET", "/slow", [&](const RecordedRequest&) { return c.script(); });
  Client client(io.get_executor(), ClientOptions{.total_timeout = c.client_total});

  const Result out = testing::run(
      io, fetch(client, Request{.url = server.url("/slow"), .timeout = c.request_timeout}));

  // An ASSERT that fails in one of these branches leaves the test at once, so the request count
  // after the switch is then not checked.
  switch (c.expect) {
    case TimeoutCase::Expect::success:
      EXPECT_FALSE(out.send_failure.has_value()) << out.send_failure->message;
      EXPECT_FALSE(out.body_failure.has_value()) << out.body_failure->message;
      EXPECT_EQ(out.body, "late but complete");
      break;
    case TimeoutCase::Expect::timeout_before_head:
      ASSERT_TRUE(out.send_failure.has_value());
      EXPECT_EQ(out.send_failure->kind, FailureKind::timeout) << out.send_failure->message;
      break;
    case TimeoutCase::Expect::timeout_in_body:
      // The head must have arrived in time; otherwise the case would show the same thing as the
      // one above.
      ASSERT_FALSE(out.send_failure.has_value()) << out.send_failure->message;
      ASSERT_TRUE(out.body_failure.has_value());
      EXPECT_EQ(out.body_failure->kind, FailureKind::timeout) << out.body_failure->message;
      break;
  }
  // The request must reach the server exactly once, so a time-out must not lead to a second
  // attempt.
  EXPECT_EQ(server.request_count(), 1u);
}

ScriptedResponse silent() { return ScriptedResponse::silent(); }

ScriptedResponse slow_head() {
  auto response = ScriptedResponse::text(200, "late but complete");
  // Lies between the two limits it is tested with: 700 ms is too long for 300 ms but well within 5
  // s.
  response.head_delay = 700ms;
  return response;
}

ScriptedResponse stalled_body() {
  ScriptedResponse response;
  // The first piece has no delay and the second waits 5 s, so a limit of 300 ms runs out after the
  // head has come and before the body is complete.
  response.body = {BodyPiece{"first part, "}, BodyPiece{"never in time", 5s}};
  return response;
}

using Expect = TimeoutCase::Expect;
INSTANTIATE_TEST_SUITE_P(
    Timeouts, TimeoutTest,
    ::testing::Values(TimeoutCase{"silent_server_client_timeout", 300ms, std::nullopt, silent,
                                  Expect::timeout_before_head},
                      TimeoutCase{"silent_server_request_timeout", 30s, 300ms, silent,
                                  Expect::timeout_before_head},
                      TimeoutCase{"longer_request_timeout_lets_slow_head_through", 300ms, 5s,
                                  slow_head, Expect::success},
                      TimeoutCase{"shorter_request_timeout_cuts_slow_head", 30s, 300ms, slow_head,
                                  Expect::timeout_before_head},
                      // The time-out covers reading the body, not just the head.
                      TimeoutCase{"stalled_body", 30s, 300ms, stalled_body,
                                  Expect::timeout_in_body}),
    [](const auto& case_info) { return case_info.param.name; });

}  // namespace
}  // namespace loomi::net

// What the client puts on the wire and what it hands back from a well-behaved server.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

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

// Checks both directions of an exchange: the requests as recorded by the fake server, and the
// status, headers and body handed back by the client. The exchange coroutine sends a request and
// copies the parts of the response into plain values, which the tests compare after the run. One
// table varies method, body, headers and user agent to pin down which headers appear on the wire.
// The remaining tests cover a gzip body and several requests in a row through one client.
struct Exchange {
  // Status and body start out as failures, so an exchange that stops early cannot pass for a
  // successful one.
  std::expected<int, Failure> status = std::unexpected(Failure{});
  std::vector<Header> headers;
  std::optional<std::string> reply_header;
  std::expected<std::string, Failure> body = std::unexpected(Failure{});
};

// After a failed send the body keeps its initial failure, so tests check the status first to get
// the real message.
awaitable<Exchange> exchange(Client& client, Request request) {
  Exchange out;
  auto response = co_await client.send(std::move(request));
  if (!response) {
    out.status = std::unexpected(response.error());
    co_return out;
  }
  out.status = response->status();
  out.headers = response->headers();
  // The odd spelling matches neither of the names the server sends, so a result here proves that
  // the lookup ignores case.
  out.reply_header = response->header("x-REPLY");
  out.body = co_await response->read_all();
  co_return out;
}

class ClientRequestTest : public ::testing::Test {
 protected:
  boost::asio::io_context io;
  FakeHttpServer server;
};

TEST_F(ClientRequestTest, DeliversRequestAndReadsStatusHeadersAndBodyBack) {
  // The handler is registered by path alone, while the request adds a query; the recorded target
  // below must still include that query.
  server.on("POST", "/v2/chat", [](const RecordedRequest&) {
    ScriptedResponse response;
    response.status = 201;
    response.headers = {
        {"X-Reply", "first"}, {"x-reply", "second"}, {"Content-Type", "text/plain"}};
    // The pauses spread the body over time, so read_all has to join pieces that arrive separately.
    response.body = {BodyPiece{"hello, "}, BodyPiece{"streaming ", 10ms}, BodyPiece{"world", 10ms}};
    return response;
  });
  Client client(io.get_executor(), ClientOptions{.user_agent = "nimbo-test/1.0"});

  const Exchange result =
      testing::run(io, exchange(client, Request{.method = "POST",
                                                .url = server.url("/v2/chat?stream=1"),
                                                .headers = {{"X-Api-Key", "k-123"},
                                                            {"Content-Type", "application/json"}},
                                                .body = R"({"q":"hi"})"}));

  ASSERT_TRUE(result.status.has_value()) << result.status.error().message;
  EXPECT_EQ(*result.status, 201);
  EXPECT_EQ(result.reply_header, "first");  // case-insensitive, first match wins
  ASSERT_TRUE(result.body.has_value()) << result.body.error().message;
  EXPECT_EQ(*result.body, "hello, streaming world");
  std::size_t replies = 0;
  // The lookup by name gives just the first match, but the full list must keep both spellings as
  // separate entries.
  for (const Header& h : result.headers) replies += header_name_equals(h.name, "X-Reply") ? 1 : 0;
  EXPECT_EQ(replies, 2u);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& seen = requests[0];
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.target, "/v2/chat?stream=1");
  EXPECT_EQ(seen.body, R"({"q":"hi"})");
  EXPECT_EQ(seen.header("x-api-key"), "k-123");
  EXPECT_EQ(seen.header("content-type"), "application/json");
  EXPECT_EQ(seen.header("user-agent"), "nimbo-test/1.0");
  // libcurl can add an Expect header by itself to some uploads and then wait for the server's
  // go-ahead; none may appear here.
  EXPECT_FALSE(seen.header("expect").has_value());
  ASSERT_TRUE(seen.header("accept-encoding").has_value());
  // Looks for gzip within the value, so other encodings may be offered next to it.
  EXPECT_NE(seen.header("accept-encoding")->find("gzip"), std::string::npos);
}

struct ShapeCase {
  std::string name;
  std::string method;
  std::string body;
  std::vector<Header> headers;
  std::string user_agent;
  // What the server must see.
  std::optional<std::string> content_type;
  // An unset value means that the header must be absent, which differs from "0": the GET case
  // expects none, the PUT with an empty body expects "0".
  std::optional<std::string> content_length;
};
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

// The base fixture is already a test class, so the parameter support comes in through
// WithParamInterface; TestWithParam would add a second test base.
class RequestShapeTest : public ClientRequestTest,
                         public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(RequestShapeTest, ServerSeesExactlyWhatWasAskedFor) {
  const ShapeCase& c = GetParam();
  // The fallback answers whatever the method is, so one handler serves the GET, POST, PUT, DELETE
  // and PATCH cases.
  server.set_fallback([](const RecordedRequest&) { return ScriptedResponse::text(200, "ok"); });
  Client client(io.get_executor(), ClientOptions{.user_agent = c.user_agent});

  const Exchange result = testing::run(io, exchange(client, Request{.method = c.method,
                                                                    .url = server.url("/shape"),
                                                                    .headers = c.headers,
                                                                    .body = c.body}));

  ASSERT_TRUE(result.status.has_value()) << result.status.error().message;
  EXPECT_EQ(*result.status, 200);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, c.method);
  EXPECT_EQ(requests[0].body, c.body);
  // Two optionals are compared, so this line covers both the right value and the required absence.
  // A POST of "raw" without a content type must arrive without one.
  EXPECT_EQ(requests[0].header("Content-Type"), c.content_type);
  EXPECT_EQ(requests[0].header("Content-Length"), c.content_length);
  if (c.user_agent.empty()) {
    // An empty option must leave the header out altogether, not send an empty value or a default
    // from the library.
    EXPECT_FALSE(requests[0].header("User-Agent").has_value());
  } else {
    EXPECT_EQ(requests[0].header("User-Agent"), c.user_agent);
  }
  // Empty-valued headers go out as such, not dropped.
  for (const Header& h : c.headers) EXPECT_EQ(requests[0].header(h.name), h.value) << h.name;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RequestShapeTest,
    ::testing::Values(ShapeCase{"get_without_body", "GET", "", {}, "", std::nullopt, std::nullopt},
                      ShapeCase{"post_json",
                                "POST",
                                "{}",
                                {{"Content-Type", "application/json"}},
                                "ua/1",
                                "application/json",
                                "2"},
                      // curl would otherwise label a bare body as a web form.
                      ShapeCase{
                          "post_without_content_type", "POST", "raw", {}, "", std::nullopt, "3"},
                      ShapeCase{"put_with_empty_body", "PUT", "", {}, "", std::nullopt, "0"},
                      ShapeCase{"delete_without_body",
                                "DELETE",
                                "",
                                {{"X-Empty", ""}},
                                "ua/2",
                                std::nullopt,
                                std::nullopt},
                      ShapeCase{"patch_with_body",
                                "PATCH",
                                "p",
                                {{"Content-Type", "text/plain"}},
                                "",
                                "text/plain",
                                "1"}),
    [](const auto& case_info) { return case_info.param.name; });

// The byte string is built with its length of 43 because it contains zero bytes; without the
// length it would end at the first of them, after 3 bytes.
TEST_F(ClientRequestTest, DecodesCompressedBodies) {
  // "hello, compressed world", gzip-compressed.
  static const std::string kGzipped(
      "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff\xcb\x48\xcd\xc9\xc9\xd7\x51\x48\xce\xcf\x2d\x28"
      "\x4a\x2d\x2e\x4e\x4d\x51\x28\xcf\x2f\xca\x49\x01\x00\x08\x9e\x34\x35\x17\x00\x00\x00",
      43);
  server.on("GET", "/zipped", [](const RecordedRequest&) {
    // The encoding header tells the client to decompress; the body itself is sent just as stored.
    return ScriptedResponse::text(200, kGzipped).with_header("Content-Encoding", "gzip");
  });
  Client client(io.get_executor(), ClientOptions{});

  const Exchange result = testing::run(io, exchange(client, Request{.url = server.url("/zipped")}));

  ASSERT_TRUE(result.body.has_value()) << result.body.error().message;
  EXPECT_EQ(*result.body, "hello, compressed world");
}

TEST_F(ClientRequestTest, ReusesOneClientForSequentialRequests) {
  server.on("GET", "/n", [](const RecordedRequest& r) {
    return ScriptedResponse::text(200, "got " + r.target);
  });
  Client client(io.get_executor(), ClientOptions{});

  // The closure of this lambda is a temporary that lives until the statement ends, so its
  // reference captures stay valid for the whole run.
  const auto bodies = testing::run(io, [&]() -> awaitable<std::vector<std::string>> {
    std::vector<std::string> out;
    for (int i = 0; i < 3; ++i) {
      Request request{.url = server.url("/n?i=" + std::to_string(i))};
      auto response = co_await client.send(std::move(request));
      // Stopping early leaves the list shorter than three entries, so the comparison at the end
      // fails.
      if (!response) co_return out;
      // The body is read to its end before the next send, so the requests follow one another and
      // do not overlap.
      auto body = co_await response->read_all();
      // An error is stored as text in place of the body, so its message shows up in the failed
      // comparison.
      out.push_back(body ? *body : "failed: " + body.error().message);
    }
    co_return out;
  }());

  EXPECT_EQ(bodies, (std::vector<std::string>{"got /n?i=0", "got /n?i=1", "got /n?i=2"}));
}

}  // namespace
}  // namespace loomi::net

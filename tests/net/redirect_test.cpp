// Redirects are followed by the client itself, so credentials never leave their origin.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "fake_http_server.hpp"
#include "loomi/net/client.hpp"
#include "run_coroutines.hpp"

namespace loomi::net {
namespace {

using boost::asio::awaitable;
using fakes::FakeHttpServer;
using fakes::RecordedRequest;
using fakes::ScriptedResponse;

// Outcome of one send and read, filled in by fetch. A failure can come from either step: status
// stays 0 when the send failed, but holds the response's status when only reading the body failed.
struct Fetched {
  std::optional<Failure> failure;
  int status = 0;
  std::string body;
};

awaitable<Fetched> fetch(Client& client, Request request) {
  Fetched out;
  auto response = co_await client.send(std::move(request));
  if (!response) {
    out.failure = response.error();
    co_return out;
  }
  // Recorded before the body is read, so that it is kept even if the read fails.
  out.status = response->status();
  auto body = co_await response->read_all();
  if (!body) {
    out.failure = body.error();
  } else {
    out.body = *body;
  }
  co_return out;
}

// Credentials in assorted spellings: the client must match names case-insensitively.
const std::vector<Header> kCredentialHeaders = {{"x-api-key", "secret-key"},
                                                {"AUTHORIZATION", "Bearer token"},
                                                {"Cookie", "session=1"},
                                                {"Proxy-Authorization", "Basic cHJveHk="}};

// The credentials plus two ordinary headers. X-Trace-Id is expected after every redirect, while
// Content-Type depends on what happens to the body.
std::vector<Header> request_headers() {
  std::vector<Header> headers = kCredentialHeaders;
  headers.push_back({"X-Trace-Id", "trace-7"});
  headers.push_back({"Content-Type", "application/json"});
  return headers;
}

// Members are built in this order and destroyed in reverse: the client needs the executor of io,
// and goes away before the servers and the io_context.
class RedirectTest : public ::testing::Test {
 protected:
  boost::asio::io_context io;
  FakeHttpServer origin;
  FakeHttpServer elsewhere;  // another port, so another origin
  Client client{io.get_executor(), ClientOptions{}};
};

// One hop: the request sent to /start, the redirect status it receives, and what the request
// arriving at the target should look like.
struct RedirectCase {
  std::string name;
  int status;
  std::string method;
  bool cross_origin;
  std::string method_at_target;
  bool body_at_target;
  bool content_type_at_target;  // dropped along with the body when the hop becomes a GET
};
// Found by GoogleTest through the argument's namespace, so a failing case is shown by name instead
// of as raw bytes.
void PrintTo(const RedirectCase& c, std::ostream* os) { *os << c.name; }

class RedirectCaseTest : public RedirectTest, public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(RedirectCaseTest, FollowsWithTheRightMethodBodyAndHeaders) {
  const RedirectCase& c = GetParam();
  FakeHttpServer& target = c.cross_origin ? elsewhere : origin;
  // The same-origin cases use a location without scheme or host, so they also check that it is
  // resolved against the URL that was requested.
  const std::string location = c.cross_origin ? elsewhere.url("/final?step=2") : "/final?step=2";
  origin.on(c.method, "/start",
            [&](const RecordedRequest&) { return ScriptedResponse::redirect(c.status, location); });
  // A fallback answers whatever method arrives, so a wrongly chosen method is reported by the
  // comparison below and not as an unanswered route.
  target.set_fallback([](const RecordedRequest&) { return ScriptedResponse::text(200, "landed"); });

  // Bodies only where the method carries one.
  const std::string body = c.method == "GET" ? "" : R"({"n":1})";
  const Fetched out = testing::run(io, fetch(client, Request{.method = c.method,
                                                             .url = origin.url("/start"),
                                                             .headers = request_headers(),
                                                             .body = body}));

  ASSERT_FALSE(out.failure.has_value()) << out.failure->message;
  EXPECT_EQ(out.status, 200);
  EXPECT_EQ(out.body, "landed");
  const auto at_target = target.requests();
  // On the same origin the server has also recorded /start, making two requests; the other server
  // sees only the followed one. In both cases the last entry is the one to examine.
  ASSERT_EQ(at_target.size(), c.cross_origin ? 1u : 2u);
  const RecordedRequest& followed = at_target.back();
  EXPECT_EQ(followed.target, "/final?step=2");
  EXPECT_EQ(followed.method, c.method_at_target);
  EXPECT_EQ(followed.body, c.body_at_target ? R"({"n":1})" : "");
  EXPECT_EQ(followed.header("Content-Type").has_value(), c.content_type_at_target);
  EXPECT_EQ(followed.header("X-Trace-Id"), "trace-7");
  // Within one origin each credential must arrive with its value unchanged; across origins none
  // may arrive, whatever the spelling of its name.
  for (const Header& credential : kCredentialHeaders) {
    if (c.cross_origin) {
      EXPECT_FALSE(followed.header(credential.name).has_value()) << credential.name << " leaked";
    } else {
      EXPECT_EQ(followed.header(credential.name), credential.value) << credential.name;
    }
  }
}

// A POST becomes a GET on 301, 302 and 303, but keeps its method and body on 307 and 308, and a
// PUT keeps both on 302. The two GET rows differ in Content-Type: 302 leaves it in place, while
// 303 drops it even though the method was already GET. The names become part of the test names, so
// they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Hops, RedirectCaseTest,
    ::testing::Values(
        RedirectCase{"found_get_same_origin", 302, "GET", false, "GET", false, true},
        RedirectCase{"temporary_post_same_origin", 307, "POST", false, "POST", true, true},
        RedirectCase{"see_other_post_becomes_get", 303, "POST", false, "GET", false, false},
        RedirectCase{"moved_post_cross_origin", 301, "POST", true, "GET", false, false},
        RedirectCase{"found_post_cross_origin", 302, "POST", true, "GET", false, false},
        RedirectCase{"found_put_keeps_method", 302, "PUT", true, "PUT", true, true},
        RedirectCase{"permanent_post_cross_origin", 308, "POST", true, "POST", true, true},
        RedirectCase{"see_other_get_cross_origin", 303, "GET", true, "GET", false, false}),
    [](const auto& case_info) { return case_info.param.name; });

// The chain goes from origin to elsewhere and back to origin. Comparing each hop only with the
// first URL would bring the credentials back on the last one; once dropped they must stay dropped.
TEST_F(RedirectTest, CredentialsStayDroppedWhenTheChainComesBack) {
  origin.on("GET", "/start", [&](const RecordedRequest&) {
    return ScriptedResponse::redirect(302, elsewhere.url("/bounce"));
  });
  elsewhere.on("GET", "/bounce", [&](const RecordedRequest&) {
    return ScriptedResponse::redirect(302, origin.url("/final"));
  });
  origin.on("GET", "/final",
            [](const RecordedRequest&) { return ScriptedResponse::text(200, "ok"); });

  const Fetched out = testing::run(
      io, fetch(client, Request{.url = origin.url("/start"), .headers = request_headers()}));

  ASSERT_FALSE(out.failure.has_value()) << out.failure->message;
  const auto seen = origin.requests();
  // The origin sees /start and /final, while /bounce is recorded by the other server. The size is
  // asserted first because the checks below index the second entry.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].path(), "/final");
  EXPECT_FALSE(seen[1].header("x-api-key").has_value());
  EXPECT_FALSE(seen[1].header("authorization").has_value());
  EXPECT_EQ(seen[1].header("x-trace-id"), "trace-7");
}

// With nowhere to go, the 302 is handed to the caller as an ordinary response, body included, and
// not as a failure.
TEST_F(RedirectTest, RedirectWithoutLocationIsTheFinalResponse) {
  origin.on("GET", "/odd",
            [](const RecordedRequest&) { return ScriptedResponse::text(302, "no location"); });

  const Fetched out = testing::run(io, fetch(client, Request{.url = origin.url("/odd")}));

  ASSERT_FALSE(out.failure.has_value()) << out.failure->message;
  EXPECT_EQ(out.status, 302);
  EXPECT_EQ(out.body, "no location");
}

// The number of redirects the server gives before its final answer, and whether the client should
// get that far.
struct ChainCase {
  std::string name;
  int redirects;
  bool succeeds;
};
void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class RedirectChainTest : public RedirectTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(RedirectChainTest, FollowsAtMostTenRedirects) {
  const ChainCase& c = GetParam();
  // /hop?n=K redirects to /hop?n=K+1 until K reaches the chain length.
  origin.on("GET", "/hop", [&](const RecordedRequest& request) {
    int n = 0;
    // The 2 skips past "n=", leaving just the digits for from_chars.
    const std::string query = request.target.substr(request.target.find("n=") + 2);
    std::from_chars(query.data(), query.data() + query.size(), n);
    // With a chain of ten, n from 0 to 9 redirects and n=10 answers 200, so the server sees eleven
    // requests.
    if (n < c.redirects) return ScriptedResponse::redirect(302, "/hop?n=" + std::to_string(n + 1));
    return ScriptedResponse::text(200, "arrived at " + std::to_string(n));
  });

  const Fetched out = testing::run(io, fetch(client, Request{.url = origin.url("/hop?n=0")}));

  if (c.succeeds) {
    ASSERT_FALSE(out.failure.has_value()) << out.failure->message;
    EXPECT_EQ(out.body, "arrived at " + std::to_string(c.redirects));
    EXPECT_EQ(origin.request_count(), static_cast<std::size_t>(c.redirects) + 1);
  } else {
    ASSERT_TRUE(out.failure.has_value());
    EXPECT_EQ(out.failure->kind, FailureKind::other);
    EXPECT_EQ(out.failure->message, "too many redirects");
    // The first request and ten followed redirects make eleven. The eleventh answer is a redirect
    // again, and the client fails there without sending a twelfth request.
    EXPECT_EQ(origin.request_count(), 11u);
  }
}

// Ten and eleven sit on either side of the limit. The chain of 1000 must stop after the same
// eleven requests, so the cost does not grow with the chain.
INSTANTIATE_TEST_SUITE_P(Chains, RedirectChainTest,
                         ::testing::Values(ChainCase{"one", 1, true}, ChainCase{"ten", 10, true},
                                           ChainCase{"eleven", 11, false},
                                           ChainCase{"endless", 1000, false}),
                         [](const auto& case_info) { return case_info.param.name; });

}  // namespace
}  // namespace loomi::net

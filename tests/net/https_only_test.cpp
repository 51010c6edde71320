// A client made for downloads that are run as they arrive sends nothing to a URL that is not
// https; the check comes before any connection, so a refused request never reaches a server.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <optional>
#include <string>
#include <vector>

#include "closed_loopback_port.hpp"
#include "fake_http_server.hpp"
#include "loomi/net/client.hpp"
#include "run_coroutines.hpp"

namespace loomi::net {
namespace {

using fakes::FakeHttpServer;
using fakes::RecordedRequest;
using fakes::ScriptedResponse;

struct Sent {
  std::optional<Failure> failure;
  int status = 0;
};

boost::asio::awaitable<Sent> send_once(Client& client, Request request) {
  auto response = co_await client.send(std::move(request));
  if (!response) co_return Sent{.failure = response.error(), .status = 0};
  co_return Sent{.failure = std::nullopt, .status = response->status()};
}

TEST(HttpsOnly, RefusesEveryOtherSchemeBeforeConnecting) {
  FakeHttpServer server;
  server.set_fallback([](const RecordedRequest&) { return ScriptedResponse::text(200, "script"); });

  struct Case {
    std::string name;
    std::string url;
    bool https_only;
    std::optional<std::string> refusal;  // nothing: the request is sent
  };
  const std::vector<Case> cases = {
      {"plain http refused", server.url("/install.sh"), true, "only https URLs are allowed, not http"},
      {"upper-case scheme refused", "HTTP://127.0.0.1:" + std::to_string(server.port()) + "/install.sh",
       true, "only https URLs are allowed, not http"},
      {"ftp refused", "ftp://127.0.0.1:1/install.sh", true, "only https URLs are allowed, not ftp"},
      {"plain http without the option", server.url("/install.sh"), false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = server.request_count();
    boost::asio::io_context io;
    Client client(io.get_executor(), ClientOptions{.https_only = c.https_only});
    Request request{.url = c.url};
    const Sent sent = testing::run(io, send_once(client, std::move(request)));
    if (c.refusal) {
      ASSERT_TRUE(sent.failure.has_value());
      EXPECT_EQ(sent.failure->kind, FailureKind::other);
      EXPECT_EQ(sent.failure->message, *c.refusal);
      EXPECT_EQ(server.request_count(), before);
    } else {
      ASSERT_FALSE(sent.failure.has_value()) << sent.failure->message;
      EXPECT_EQ(sent.status, 200);
      EXPECT_EQ(server.request_count(), before + 1);
    }
  }
}

TEST(HttpsOnly, LetsAnHttpsUrlThrough) {
  // Nothing listens, so getting as far as a refused connection shows the check let it pass.
  boost::asio::io_context io;
  Client client(io.get_executor(), ClientOptions{.https_only = true});
  Request request{.url = "https://127.0.0.1:" + std::to_string(fakes::closed_loopback_port()) + "/x"};
  const Sent sent = testing::run(io, send_once(client, std::move(request)));
  ASSERT_TRUE(sent.failure.has_value());
  EXPECT_EQ(sent.failure->kind, FailureKind::connect) << sent.failure->message;
}

}  // namespace
}  // namespace loomi::net

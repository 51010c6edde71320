// Giving up on a request at any point releases it cleanly, and requests may run
// concurrently on an io_context served by several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "fake_http_server.hpp"
#include "loomi/net/client.hpp"
#include "run_coroutines.hpp"

namespace loomi::net {
namespace {

using boost::asio::awaitable;
using fakes::BodyPiece;
using fakes::FakeHttpServer;
using fakes::Framing;
using fakes::RecordedRequest;
using fakes::ScriptedResponse;
using namespace std::chrono_literals;

// Limit given to the server's waits. It is half the ten seconds that slow_endless_body needs to
// run out by itself, so a connection seen to close within it was closed because the client let go.
constexpr auto generous_wait = 5000ms;

// The counter is shared between the test and the response, so the test can watch how many body
// bytes the server has written while the transfer is still going.
ScriptedResponse slow_endless_body(std::shared_ptr<std::atomic<std::uint64_t>> written) {
  ScriptedResponse response;
  response.body = {BodyPiece{"tick;", 20ms, 500}};  // ten seconds of body
  response.body_bytes_written = std::move(written);
  return response;
}

// The coroutine does not start until it is awaited or spawned, so the URL is taken by value to
// live in its frame, while the client is only referenced and must outlive it. Failures come back
// as text, so a mismatch in the caller's comparison shows the reason.
awaitable<std::string> read_body(Client& client, std::string url) {
  Request request{.url = std::move(url)};
  auto response = co_await client.send(std::move(request));
  if (!response) co_return "send failed: " + response.error().message;
  auto body = co_await response->read_all();
  co_return body ? *body : "read failed: " + body.error().message;
}

class LifetimeTest : public ::testing::Test {
 protected:
  boost::asio::io_context io;
  FakeHttpServer server;
};

TEST_F(LifetimeTest, DroppingTheResponseMidBodyClosesTheConnection) {
  auto written = std::make_shared<std::atomic<std::uint64_t>>(0);
  server.on("GET", "/endless", [&](const RecordedRequest&) { return slow_endless_body(written); });
  server.on("GET", "/after",
            [](const RecordedRequest&) { return ScriptedResponse::text(200, "still fine"); });
  Client client(io.get_executor(), ClientOptions{});

  // The lambda is called at once, and its closure lasts until the end of this full expression,
  // which includes the whole run. The references it captures therefore stay valid while the
  // coroutine is suspended. The response lives in the coroutine's frame and is destroyed with most
  // of its body unread.
  const std::string first = testing::run(io, [&]() -> awaitable<std::string> {
    Request request{.url = server.url("/endless")};
    auto response = co_await client.send(std::move(request));
    if (!response) co_return response.error().message;
    auto chunk = co_await response->next_chunk();
    // The outer check catches a failed read and the inner one a read that brought no chunk.
    co_return chunk&&* chunk ? **chunk : std::string("no chunk");
  }());
  // One chunk may hold several ticks, so only the first five characters are compared.
  EXPECT_EQ(first.substr(0, 5), "tick;");

  EXPECT_TRUE(server.wait_for_open_connections_at_most(0, generous_wait));
  // The complete body would be 500 pieces of 5 bytes, 2500 in total. A smaller count shows that
  // the server was cut off rather than allowed to finish.
  EXPECT_LT(written->load(), 500u * 5u);
  // Using the same client and io_context again shows that the abandoned transfer left both usable.
  EXPECT_EQ(testing::run(io, read_body(client, server.url("/after"))), "still fine");
}

TEST_F(LifetimeTest, AbandoningSendWhileWaitingForTheHeadClosesTheConnection) {
  using namespace boost::asio::experimental::awaitable_operators;
  server.on("GET", "/silent", [](const RecordedRequest&) { return ScriptedResponse::silent(); });
  Client client(io.get_executor(), ClientOptions{});

  const std::size_t winner = testing::run(io, [&]() -> awaitable<std::size_t> {
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, 200ms);
    Request request{.url = server.url("/silent")};
    // The operator resumes with whichever side finishes first and cancels the other, waiting for
    // the cancelled side to end too. Index 0 is the send and index 1 the timer. A send that
    // returns a failure would also count as finishing, and would give 0.
    auto raced =
        co_await (client.send(std::move(request)) || timer.async_wait(boost::asio::use_awaitable));
    co_return raced.index();
  }());

  EXPECT_EQ(winner, 1u) << "the silent server answered?";
  // The request did reach the server, so the send was given up while waiting for the head and not
  // before connecting.
  EXPECT_EQ(server.request_count(), 1u);
  EXPECT_TRUE(server.wait_for_open_connections_at_most(0, generous_wait));
}

TEST_F(LifetimeTest, ResponseOutlivesItsClient) {
  server.on("GET", "/slow", [](const RecordedRequest&) {
    ScriptedResponse response;
    response.body = {BodyPiece{"part one, "}, BodyPiece{"part two", 50ms}};
    return response;
  });

  const std::string body = testing::run(io, [&]() -> awaitable<std::string> {
    // Declared outside the inner block so that it survives the client, which is destroyed at the
    // closing brace. The second piece is delayed by 50ms to keep the body in progress at that
    // moment.
    std::optional<Response> response;
    {
      Client client(io.get_executor(), ClientOptions{});
      Request request{.url = server.url("/slow")};
      auto sent = co_await client.send(std::move(request));
      if (!sent) co_return sent.error().message;
      response.emplace(std::move(*sent));
    }
    auto all = co_await response->read_all();
    co_return all ? *all : all.error().message;
  }());

  EXPECT_EQ(body, "part one, part two");
}

TEST_F(LifetimeTest, MovedFromResponseReportsAFailureInsteadOfCrashing) {
  server.on("GET", "/x", [](const RecordedRequest&) { return ScriptedResponse::text(200, "x"); });
  Client client(io.get_executor(), ClientOptions{});

  const auto [moved_from_failed, moved_to_body] =
      testing::run(io, [&]() -> awaitable<std::pair<bool, std::string>> {
        Request request{.url = server.url("/x")};
        auto sent = co_await client.send(std::move(request));
        // False together with the error text makes both expectations below fail, so a failed send
        // cannot pass as a moved-from response.
        if (!sent) co_return std::pair{false, sent.error().message};
        Response taken = std::move(*sent);
        // Moving out of *sent leaves sent itself holding a value, a moved-from Response, so
        // calling through it is still allowed.
        auto old = co_await sent->next_chunk();
        auto body = co_await taken.read_all();
        co_return std::pair{!old.has_value(), body.value_or("failed")};
      }());

  EXPECT_TRUE(moved_from_failed);
  EXPECT_EQ(moved_to_body, "x");
}

TEST_F(LifetimeTest, DestroyingTheIoContextWithTransfersInFlightIsClean) {
  auto written = std::make_shared<std::atomic<std::uint64_t>>(0);
  server.on("GET", "/silent", [](const RecordedRequest&) { return ScriptedResponse::silent(); });
  server.on("GET", "/endless", [&](const RecordedRequest&) { return slow_endless_body(written); });
  {
    // A separate io_context on the heap, so that it is destroyed at the end of this block, before
    // the connection check that follows.
    auto doomed = std::make_unique<boost::asio::io_context>();
    // The clients live in the coroutine frames, which the io_context owns and destroys.
    for (const char* path : {"/silent", "/endless"}) {
      // The lambda is passed uncalled, so co_spawn keeps the closure alive as long as the
      // coroutine, and with it the captured executor and url.
      boost::asio::co_spawn(
          *doomed,
          [executor = doomed->get_executor(), url = server.url(path)]() -> awaitable<void> {
            Client client(executor, ClientOptions{});
            Request request{.url = url};
            auto response = co_await client.send(std::move(request));
            if (response) static_cast<void>(co_await response->read_all());
          },
          boost::asio::detached);
    }
    std::thread runner([&] { doomed->run(); });
    // The result is only stored here. A failing ASSERT returns from the test, and destroying a
    // thread that has not been joined ends the process, so the assertion waits until after the
    // join. The loop below also depends on it: without both requests it could spin forever.
    const bool both_arrived = server.wait_for_requests(2, generous_wait);
    // Let the body start flowing so one transfer is mid-body.
    while (both_arrived && written->load() == 0) std::this_thread::sleep_for(1ms);
    // The silent request would keep run() busy, so the context must be stopped before the join.
    // The coroutines stay suspended and are destroyed with the context.
    doomed->stop();
    runner.join();
    ASSERT_TRUE(both_arrived);
  }
  // Curl's sockets were closed as the transfers were torn down.
  EXPECT_TRUE(server.wait_for_open_connections_at_most(0, generous_wait));
}

TEST_F(LifetimeTest, ConcurrentRequestsOnTwoThreadsAllComplete) {
  // /item?i=N answers with a body derived from N, sometimes chunked, in several pieces.
  server.on("GET", "/item", [](const RecordedRequest& request) {
    const std::string id = request.target.substr(request.target.find("i=") + 2);
    ScriptedResponse response;
    // The length of the number picks the framing: "7" has one character and gets a content length,
    // "12" has two and is chunked. Of the sixteen requests, 0 to 9 use the first and 10 to 15 the
    // second.
    response.framing = id.size() % 2 == 0 ? Framing::chunked : Framing::content_length;
    for (int piece = 0; piece < 4; ++piece) {
      response.body.push_back(BodyPiece{std::string(20000, static_cast<char>('a' + piece)) + id,
                                        std::chrono::milliseconds(piece * 3)});
    }
    return response;
  });
  // Must build the same bytes as the handler above: for 12, four runs of 20000 letters, a to d,
  // each followed by "12", 80008 bytes in total.
  const auto expected = [](int i) {
    std::string body;
    for (int piece = 0; piece < 4; ++piece) {
      body += std::string(20000, static_cast<char>('a' + piece)) + std::to_string(i);
    }
    return body;
  };
  Client shared(io.get_executor(), ClientOptions{});

  std::vector<awaitable<std::string>> work;
  constexpr int request_count = 16;
  for (int i = 0; i < request_count; ++i) {
    // Requests 0, 4, 8 and 12 get their own client; the other twelve share one across both
    // threads.
    if (i % 4 == 0) {
      // Some requests bring their own client, sharing nothing but the io_context.
      work.push_back(
          [](boost::asio::any_io_executor executor, std::string url) -> awaitable<std::string> {
            // The executor and URL are parameters, not captures, because the closure is gone once
            // push_back returns, while the coroutine starts later in run_all. Parameters are kept
            // in its frame.
            Client own(executor, ClientOptions{});
            co_return co_await read_body(own, url);
          }(io.get_executor(), server.url("/item?i=" + std::to_string(i))));
    } else {
      work.push_back(read_body(shared, server.url("/item?i=" + std::to_string(i))));
    }
  }
  const auto bodies = testing::run_all(io, std::move(work), 2);

  ASSERT_EQ(bodies.size(), static_cast<std::size_t>(request_count));
  for (int i = 0; i < request_count; ++i) {
    // The bodies must come back in the order of the work list. Since the id is part of each body,
    // data mixed between transfers would show up here.
    EXPECT_EQ(bodies[static_cast<std::size_t>(i)], expected(i)) << "request " << i;
  }
}

}  // namespace
}  // namespace loomi::net

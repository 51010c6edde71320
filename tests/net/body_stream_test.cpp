// The body arrives as a stream: a cut-off body is an error, and a slow reader slows the
// sender down instead of piling the body up in memory.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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

// Checks how a streamed body ends and how fast it flows. read_stream collects chunks until a clean
// end or an error, then reads once more to see whether that ending repeats. The ending cases send
// the same three pieces with different framing and cut-off points, and a separate case covers a
// response with no body. The last test sends 64 MiB to a reader that pauses after its first chunk,
// then compares the server's byte counter and the received bytes with what was scripted.
struct StreamOutcome {
  std::string received;
  std::size_t chunks = 0;
  std::optional<Failure> failure;  // set when the body did not end cleanly
  bool end_repeats = false;        // a second read after the end reports the same end
};

// The next_chunk result has three states: an error, a value without data for the end, and a value
// with data. If the send itself fails, end_repeats stays false, so a test that expects a repeated
// ending also catches a missing response.
awaitable<StreamOutcome> read_stream(Client& client, std::string url) {
  StreamOutcome out;
  Request request{.url = std::move(url)};
  auto response = co_await client.send(std::move(request));
  if (!response) {
    out.failure = response.error();
    co_return out;
  }
  for (;;) {
    auto chunk = co_await response->next_chunk();
    if (!chunk) {
      out.failure = chunk.error();
      auto again = co_await response->next_chunk();
      // After an error the next read must fail as well; a clean end here would make a cut-off body
      // look complete to a caller that reads on.
      out.end_repeats = !again.has_value();
      co_return out;
    }
    if (!*chunk) {
      auto again = co_await response->next_chunk();
      // Both parts matter: the second read must succeed, and it must again carry no data.
      out.end_repeats = again.has_value() && !again->has_value();
      co_return out;
    }
    ++out.chunks;
    out.received += **chunk;
  }
}

struct EndingCase {
  std::string name;
  std::function<ScriptedResponse()> script;
  bool ends_cleanly;
};
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

// The delays of 5 ms set the pieces apart in time, so the body need not arrive in one go. Together
// they make 16 bytes.
ScriptedResponse three_pieces(Framing framing) {
  ScriptedResponse response;
  response.framing = framing;
  response.body = {BodyPiece{"alpha-"}, BodyPiece{"beta-", 5ms}, BodyPiece{"gamma", 5ms}};
  return response;
}

class BodyEndingTest : public ::testing::TestWithParam<EndingCase> {
 protected:
  boost::asio::io_context io;
  FakeHttpServer server;
};

TEST_P(BodyEndingTest, OnlyACompleteBodyEndsCleanly) {
  const EndingCase& c = GetParam();
  server.on("GET", "/body", [&](const RecordedRequest&) { return c.script(); });
  Client client(io.get_executor(), ClientOptions{});

  const StreamOutcome out = testing::run(io, read_stream(client, server.url("/body")));

  const std::string full = "alpha-beta-gamma";
  // Checked for clean and broken endings alike, since read_stream sets the flag on both paths.
  EXPECT_TRUE(out.end_repeats);
  if (c.ends_cleanly) {
    // The streamed message is evaluated only if the check fails, which is when the failure holds a
    // value; on success the empty optional is not touched.
    EXPECT_FALSE(out.failure.has_value()) << out.failure->message;
    EXPECT_EQ(out.received, full);
  } else {
    ASSERT_TRUE(out.failure.has_value()) << "a cut-off body ended cleanly";
    EXPECT_EQ(out.failure->kind, FailureKind::other);
    EXPECT_FALSE(out.failure->message.empty());
    // How much arrives before the cut is left open, but it must be a prefix of the full text, with
    // nothing reordered or made up.
    EXPECT_EQ(out.received, full.substr(0, out.received.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, BodyEndingTest,
    ::testing::Values(EndingCase{"content_length",
                                 [] { return three_pieces(Framing::content_length); }, true},
                      EndingCase{"chunked", [] { return three_pieces(Framing::chunked); }, true},
                      EndingCase{"content_length_announces_more",
                                 [] {
                                   auto r = three_pieces(Framing::content_length);
                                   // The 16 bytes sent fall short of the 1000 announced, so the
                                   // end of the connection comes before the end of the body.
                                   r.announced_length = 1000;
                                   return r;
                                 },
                                 false},
                      EndingCase{"content_length_closed_after_one_piece",
                                 [] {
                                   auto r = three_pieces(Framing::content_length);
                                   // Only "alpha-" goes out, 6 of the 16 bytes that the pieces add
                                   // up to.
                                   r.close_after_pieces = 1;
                                   return r;
                                 },
                                 false},
                      EndingCase{"chunked_closed_before_last_chunk",
                                 [] {
                                   auto r = three_pieces(Framing::chunked);
                                   r.close_after_pieces = 2;
                                   return r;
                                 },
                                 false},
                      EndingCase{"chunked_closed_before_terminator",
                                 [] {
                                   auto r = three_pieces(Framing::chunked);
                                   // All three pieces are sent and just the closing zero-length
                                   // chunk is missing. The text may therefore be complete, and the
                                   // ending must still count as a failure.
                                   r.close_after_pieces = 3;
                                   return r;
                                 },
                                 false}),
    [](const auto& case_info) { return case_info.param.name; });

TEST(BodyStreamTest, EmptyBodyEndsRightAway) {
  boost::asio::io_context io;
  FakeHttpServer server;
  // Status 204 has no body by definition, so the first read must already report the end.
  server.on("GET", "/empty",
            [](const RecordedRequest&) { return ScriptedResponse::text(204, ""); });
  Client client(io.get_executor(), ClientOptions{});

  const StreamOutcome out = testing::run(io, read_stream(client, server.url("/empty")));

  EXPECT_FALSE(out.failure.has_value());
  EXPECT_EQ(out.chunks, 0u);
  EXPECT_TRUE(out.end_repeats);
}

// Byte `offset` of the large body: varies within a piece so shifted or repeated data shows.
char pattern_at(std::size_t offset_in_piece) {
  // Gives 89 different printable characters, from '!' to 'y'. The period does not divide the piece
  // size of 65536 (the remainder is 32), so the pattern jumps from '@' back to '!' at a piece
  // boundary.
  return static_cast<char>('!' + offset_in_piece % 89);
}

TEST(BodyStreamTest, SlowReaderHoldsBackAFastWriter) {
  constexpr std::size_t piece_size = 64 * 1024;
  constexpr std::size_t piece_count = 1024;  // 64 MiB
  constexpr std::uint64_t total_size = piece_size * piece_count;
  std::string piece(piece_size, '\0');
  for (std::size_t i = 0; i < piece_size; ++i) piece[i] = pattern_at(i);
  auto written = std::make_shared<std::atomic<std::uint64_t>>(0);

  boost::asio::io_context io;
  FakeHttpServer server;
  server.on("GET", "/big", [&](const RecordedRequest&) {
    ScriptedResponse response;
    // One stored piece is sent 1024 times without delay, so the reader is what limits the speed.
    response.body = {BodyPiece{piece, 0ms, piece_count}};
    response.body_bytes_written = written;
    return response;
  });
  // A body this large passes only under a cap raised to fit it (see body_cap_test.cpp).
  Client client(io.get_executor(), ClientOptions{.max_body_bytes = total_size});

  struct Outcome {
    std::uint64_t written_while_waiting = 0;
    std::uint64_t received = 0;
    std::size_t largest_chunk = 0;
    // Offsets in the body run from 0 to total_size - 1, so total_size itself stands for no
    // mismatch.
    std::uint64_t first_mismatch = total_size;
    std::optional<Failure> failure;
  };
  // The coroutine lambda captures by reference and is called on the spot. Its closure lives until
  // this whole statement ends, which covers the run; storing the coroutine and running it later
  // would leave it with a dead closure.
  const Outcome out = testing::run(
      io,
      [&]() -> awaitable<Outcome> {
        Outcome o;
        Request request{.url = server.url("/big")};
        auto response = co_await client.send(std::move(request));
        if (!response) {
          o.failure = response.error();
          co_return o;
        }
        boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
        bool waited = false;
        for (;;) {
          auto chunk = co_await response->next_chunk();
          if (!chunk) {
            o.failure = chunk.error();
            co_return o;
          }
          if (!*chunk) co_return o;
          const std::string& data = **chunk;
          o.largest_chunk = std::max(o.largest_chunk, data.size());
          for (std::size_t i = 0; i < data.size() && o.first_mismatch == total_size; ++i) {
            // Maps the position in the whole body back into a piece: with 65530 bytes received and
            // i at 10, offset 65540 becomes 4, where '%' is expected.
            if (data[i] != pattern_at((o.received + i) % piece_size)) o.first_mismatch = o.received + i;
          }
          // Must come after the comparison, which takes the count as the offset where this chunk
          // starts.
          o.received += data.size();
          if (!waited) {
            // Sit on the first chunk: a body that is not being read must not keep flowing.
            waited = true;
            timer.expires_after(300ms);
            co_await timer.async_wait(boost::asio::use_awaitable);
            // Taken after the pause and before the next read, so it shows how far the server got
            // while nobody was reading.
            o.written_while_waiting = written->load();
          }
        }
      }(),
      2);

  ASSERT_FALSE(out.failure.has_value()) << out.failure->message;
  // Buffers on the way may take in some data, so the bound is loose: less than 32 MiB of the 64.
  EXPECT_LT(out.written_while_waiting, total_size / 2);
  EXPECT_LE(out.largest_chunk, 64u * 1024u);
  EXPECT_EQ(out.received, total_size);
  EXPECT_EQ(out.first_mismatch, total_size) << "body differs from what was sent at this offset";
  EXPECT_EQ(written->load(), total_size);
}

}  // namespace
}  // namespace loomi::net

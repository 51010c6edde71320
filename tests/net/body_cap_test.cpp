// A response body is capped after decoding: a server cannot make us hold more than the cap,
// neither with a huge plain body nor with a small gzip body that expands on the way in.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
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

// Checks that the cap on a response body counts decoded bytes and that the closest setting wins:
// the request's, else the client's, else the default. A parameterized test scripts a body on a
// fake server, fetches it whole or chunk by chunk, and compares the Outcome with a cap it works
// out itself. Two further tests support it: one shows that the gzip fixture is small on the wire,
// the other that a huge body is not sent to its end. The last test pins the display text of the
// failure kinds.
constexpr std::size_t kib = 1024;
constexpr std::size_t mib = 1024 * kib;
constexpr std::size_t piece_size = 64 * kib;

// One MiB of zero bytes, gzip-compressed to about a kilobyte.
std::string gzip_fixture() {
  std::ifstream file(std::string(LOOMI_NET_FIXTURES) + "/one_mebibyte_of_zeros.gz", std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// `size` bytes of 'b' in 64 KiB pieces, so a large body never sits in the server's memory.
ScriptedResponse plain_body(std::size_t size) {
  ScriptedResponse response;
  // One stored piece is repeated, and the remainder follows as a piece of its own: 300 KiB becomes
  // 4 pieces of 64 KiB and one of 44 KiB. A size of 0 adds no piece.
  if (size / piece_size > 0) response.body.push_back(BodyPiece{std::string(piece_size, 'b'), {}, size / piece_size});
  if (size % piece_size > 0) response.body.push_back(BodyPiece{std::string(size % piece_size, 'b')});
  return response;
}

ScriptedResponse gzip_body() {
  return ScriptedResponse::text(200, gzip_fixture(), "application/octet-stream")
      .with_header("Content-Encoding", "gzip");
}

enum class Reading { whole, chunk_by_chunk };

struct Outcome {
  std::size_t received = 0;
  // Stays true when no data arrives, so it says something only together with the received count.
  bool only_zeros_or_b = true;  // the bytes are the ones sent, decoded
  std::optional<Failure> failure;
};

// Failures from the send and from the body end up in the same field, since the cap tests don't
// care which step reports them. The client is held by reference and must outlive the coroutine.
awaitable<Outcome> fetch(Client& client, Request request, Reading reading) {
  Outcome out;
  const auto note = [&out](const std::string& data) {
    out.received += data.size();
    // The explicit length 2 keeps the zero byte in the set; built from the bare literal, the
    // string would end after 'b' and the decoded zeros would count as wrong.
    out.only_zeros_or_b = out.only_zeros_or_b && data.find_first_not_of(std::string("b\0", 2)) == std::string::npos;
  };
  auto response = co_await client.send(std::move(request));
  if (!response) {
    out.failure = response.error();
    co_return out;
  }
  if (reading == Reading::whole) {
    auto body = co_await response->read_all();
    if (body) {
      note(*body);
    } else {
      out.failure = body.error();
    }
    co_return out;
  }
  for (;;) {
    auto chunk = co_await response->next_chunk();
    if (!chunk) {
      out.failure = chunk.error();
      co_return out;
    }
    // A chunk that holds a value but no data marks the clean end of the body, as opposed to an
    // error, which is handled above.
    if (!*chunk) co_return out;
    note(**chunk);
  }
}

struct CapCase {
  std::string name;
  std::function<ScriptedResponse()> script;
  std::size_t body_size;  // as sent for plain bodies, decoded for gzip
  std::optional<std::size_t> client_cap;   // unset: the default
  std::optional<std::size_t> request_cap;  // unset: the client's
  Reading reading;
  bool too_large;
};
// Lets GoogleTest name the case in its messages instead of dumping the bytes of the struct.
void PrintTo(const CapCase& c, std::ostream* os) { *os << c.name; }

class BodyCapTest : public ::testing::TestWithParam<CapCase> {
 protected:
  boost::asio::io_context io;
  FakeHttpServer server;
};

TEST_P(BodyCapTest, ABodyPastItsCapFailsAsTooLarge) {
  const CapCase& c = GetParam();
  // The handler refers to the test parameter and calls its script on a request, so the large
  // bodies are built when needed and not while the case table is set up.
  server.on("GET", "/body", [&](const RecordedRequest&) { return c.script(); });
  ClientOptions options;
  if (c.client_cap) options.max_body_bytes = *c.client_cap;
  Client client(io.get_executor(), options);
  // An unset cap is passed on unset, which leaves the choice to the client's options.
  Request request{.url = server.url("/body"), .max_body_bytes = c.request_cap};

  const Outcome out = testing::run(io, fetch(client, std::move(request), c.reading));

  // Repeats the order of precedence independently of the client: with a client cap of 100 KiB and
  // a request cap of 300 KiB the result is 300 KiB, so a body of 200 KiB must pass.
  const std::size_t cap = c.request_cap.value_or(c.client_cap.value_or(default_max_body_bytes));
  EXPECT_TRUE(out.only_zeros_or_b);
  // Holds for failed fetches too: chunks handed over before the failure are counted, and their sum
  // must not exceed the cap.
  EXPECT_LE(out.received, cap) << "more than the cap was handed over";
  if (c.too_large) {
    ASSERT_TRUE(out.failure.has_value()) << "a body of " << c.body_size << " bytes passed a cap of " << cap;
    EXPECT_EQ(out.failure->kind, FailureKind::body_too_large) << out.failure->message;
    // The message must contain the cap in force as a plain decimal byte count, for example 102400
    // for 100 KiB.
    EXPECT_NE(out.failure->message.find(std::to_string(cap)), std::string::npos) << out.failure->message;
  } else {
    ASSERT_FALSE(out.failure.has_value()) << out.failure->message;
    EXPECT_EQ(out.received, c.body_size);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, BodyCapTest,
    ::testing::Values(
        CapCase{"plain_one_byte_past_the_default_cap", [] { return plain_body(default_max_body_bytes + 1); },
                default_max_body_bytes + 1, std::nullopt, std::nullopt, Reading::whole, true},
        CapCase{"plain_exactly_the_default_cap", [] { return plain_body(default_max_body_bytes); },
                default_max_body_bytes, std::nullopt, std::nullopt, Reading::whole, false},
        CapCase{"plain_one_byte_under_a_client_cap", [] { return plain_body(100 * kib - 1); }, 100 * kib - 1,
                100 * kib, std::nullopt, Reading::whole, false},
        CapCase{"plain_past_a_client_cap_read_chunk_by_chunk", [] { return plain_body(300 * kib); }, 300 * kib,
                100 * kib, std::nullopt, Reading::chunk_by_chunk, true},
        CapCase{"request_cap_lowers_the_client_cap", [] { return plain_body(200 * kib); }, 200 * kib, std::nullopt,
                100 * kib, Reading::whole, true},
        CapCase{"request_cap_raises_the_client_cap", [] { return plain_body(200 * kib); }, 200 * kib, 100 * kib,
                300 * kib, Reading::chunk_by_chunk, false},
        CapCase{"gzip_expanding_past_the_cap", gzip_body, mib, std::nullopt, 64 * kib, Reading::whole, true},
        CapCase{"gzip_expanding_past_the_cap_read_chunk_by_chunk", gzip_body, mib, 64 * kib, std::nullopt,
                Reading::chunk_by_chunk, true},
        CapCase{"gzip_expanding_to_exactly_the_cap", gzip_body, mib, std::nullopt, mib, Reading::whole, false}),
    [](const auto& case_info) { return case_info.param.name; });

TEST(BodyCap, TheGzipBodyIsFarSmallerThanTheCapItBreaks) {
  // Otherwise the gzip cases above would show a cap on the bytes on the wire, not on the
  // decoded body.
  EXPECT_GT(gzip_fixture().size(), 0U);
  // The limit is 4096 bytes, a sixteenth of 64 KiB, the smallest cap used with the gzip body.
  EXPECT_LT(gzip_fixture().size(), 64 * kib / 16);
}

TEST(BodyCap, AHugeBodyIsNotReadPastTheCap) {
  const std::size_t total = 256 * mib;
  // The scripted response and the test share this counter, so it can still be read after the
  // response is gone.
  const auto written = std::make_shared<std::atomic<std::uint64_t>>(0);
  boost::asio::io_context io;
  FakeHttpServer server;
  server.on("GET", "/huge", [&](const RecordedRequest&) {
    ScriptedResponse response = plain_body(total);
    response.body_bytes_written = written;
    return response;
  });
  Client client(io.get_executor(), ClientOptions{});
  Request request{.url = server.url("/huge")};

  const Outcome out = testing::run(io, fetch(client, std::move(request), Reading::whole));

  ASSERT_TRUE(out.failure.has_value());
  EXPECT_EQ(out.failure->kind, FailureKind::body_too_large) << out.failure->message;
  // In whole mode fetch counts bytes only after read_all succeeds, so a failed body leaves the
  // count at 0 however much had come in.
  EXPECT_EQ(out.received, 0U) << "read_all hands over nothing of a body that failed";
  // Had the client read on to the end, the server would have written every byte.
  EXPECT_LT(written->load(), total);
}

TEST(FailureKindText, EveryKindHasItsOwnDisplayText) {
  // The comparison is by characters, not by pointer, so a changed wording fails here.
  EXPECT_STREQ(to_string(FailureKind::timeout), "timeout");
  EXPECT_STREQ(to_string(FailureKind::connect), "connect");
  EXPECT_STREQ(to_string(FailureKind::body_too_large), "body too large");
  EXPECT_STREQ(to_string(FailureKind::other), "other");
}

}  // namespace
}  // namespace loomi::net

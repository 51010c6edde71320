// Endpoint failover: which answers are retried, the waits between attempts, the budget, and the
// texts of the three failures.

#include <gtest/gtest.h>

#include <deque>

#include "fake_clock.hpp"
#include "relay/failover.hpp"
#include "run_coroutines.hpp"

namespace loomi::relay {
namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// Answers from a script, one per call, recording what it was asked; each answer may take time.
class ScriptedFetcher final : public HttpFetcher {
 public:
  // takes is the time the attempt uses on the fake clock. It defaults to zero, so a step can be
  // written with its result alone.
  struct Step {
    FetchResult result;
    Ms takes{0};
  };
  // The clock is held by reference and shared with the code under test, so time spent in an answer
  // counts against the retry budget. It must outlive the fetcher.
  ScriptedFetcher(testing::FakeClock& clock, std::deque<Step> steps) : clock_(clock), steps_(std::move(steps)) {}

  boost::asio::awaitable<FetchResult> post(std::string url, HeaderPairs headers, std::string body) override {
    // The call is recorded before the script is looked at, so a call past the end of the script
    // still shows up in urls and fails the count checks.
    urls.push_back(url);
    last_headers = headers;
    bodies.push_back(body);
    times.push_back(clock_.now());
    // Taking the front of an empty deque is undefined, so an unplanned call gets an error instead,
    // which the failover code sees as a transport failure.
    if (steps_.empty()) co_return std::unexpected("script ran out");
    auto step = std::move(steps_.front());
    steps_.pop_front();
    // advance moves the time without adding to clock.sleeps, so that list holds only the waits the
    // failover code asked for.
    clock_.advance(step.takes);
    co_return step.result;
  }

  std::vector<std::string> urls;
  std::vector<std::string> bodies;
  std::vector<platform::Clock::TimePoint> times;
  HeaderPairs last_headers;

 private:
  testing::FakeClock& clock_;
  std::deque<Step> steps_;
};

ScriptedFetcher::Step status(std::uint16_t code, std::string body = "") {
  return {FetchResponse{code, std::move(body)}};
}
// Stands for an attempt that got no HTTP status at all, as opposed to status, which is an answer
// with a code.
ScriptedFetcher::Step transport(std::string error) { return {std::unexpected(std::move(error))}; }
ScriptedFetcher::Step slow(ScriptedFetcher::Step step, Ms takes) {
  step.takes = takes;
  return step;
}

// The path, header and body are fixed, so the tests vary only the endpoints, the script and the
// clock.
std::expected<FetchResponse, FailoverError> run(ScriptedFetcher& fetcher, testing::FakeClock& clock,
                                                std::vector<std::string> endpoints) {
  return testing::run_awaitable(
      fetch_with_endpoint_failover(fetcher, std::move(endpoints), "/v2/chat", {{"X-Api-Key", "k"}}, "{}", clock));
}

const std::vector<std::string> two = {"https://a.test/production", "https://b.test/production"};

TEST(Failover, FirstAnswerThatIsNotRetryableIsReturned) {
  // 501 is in the list to show that not every 5xx code is retried. Client errors such as 400 and
  // 401 also come back as results, with their body, for the caller to judge.
  for (std::uint16_t code : {200, 201, 400, 401, 404, 501}) {
    SCOPED_TRACE(code);
    testing::FakeClock clock;
    ScriptedFetcher fetcher(clock, {status(code, "body")});
    auto result = run(fetcher, clock, two);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->status, code);
    EXPECT_EQ(result->body, "body");
    EXPECT_EQ(fetcher.urls, std::vector<std::string>{"https://a.test/production/v2/chat"});
    EXPECT_TRUE(clock.sleeps.empty());
  }
}

TEST(Failover, OverloadedPrimaryThenFallbackWithExactWaits) {
  testing::FakeClock clock;
  // Three attempts go to the first endpoint. The waits after the first two are 1000 ms and 2000
  // ms; the third failure moves on to the second endpoint at once, which gives four requests and
  // two sleeps.
  ScriptedFetcher fetcher(clock, {status(503), status(429), status(500), status(200, "ok")});
  auto result = run(fetcher, clock, two);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->body, "ok");
  EXPECT_EQ(fetcher.urls, (std::vector<std::string>{
                              "https://a.test/production/v2/chat", "https://a.test/production/v2/chat",
                              "https://a.test/production/v2/chat", "https://b.test/production/v2/chat"}));
  EXPECT_EQ(clock.sleeps, (std::vector<Ms>{1000ms, 2000ms})) << "no wait before the fallback";
  EXPECT_EQ(fetcher.last_headers, (HeaderPairs{{"X-Api-Key", "k"}}));
  EXPECT_EQ(fetcher.bodies, std::vector<std::string>(4, "{}"));
}

TEST(Failover, EveryAttemptFailingListsEachFailure) {
  testing::FakeClock clock;
  // Six answers cover two endpoints with three attempts each. Transport errors and retryable codes
  // use up attempts alike.
  ScriptedFetcher fetcher(clock, {transport("refused"), status(502), transport("reset"), status(504),
                                  transport("timed out"), status(503)});
  auto result = run(fetcher, clock, {"https://a.test//", "https://b.test"});
  ASSERT_FALSE(result.has_value());
  // The message quotes the endpoint as it was given, slashes included, although the slashes are
  // removed from the address requested.
  EXPECT_EQ(display(result.error()),
            "All endpoints exhausted: https://a.test//: refused; https://a.test//: HTTP 502; "
            "https://a.test//: reset; https://b.test: HTTP 504; https://b.test: timed out; https://b.test: HTTP 503");
  EXPECT_EQ(fetcher.urls.front(), "https://a.test/v2/chat") << "trailing slashes are removed from the URL";
  // The waits start again at 1000 ms for the second endpoint.
  EXPECT_EQ(clock.sleeps, (std::vector<Ms>{1000ms, 2000ms, 1000ms, 2000ms}));
}

TEST(Failover, ForbiddenEndsTheCallAtOnce) {
  testing::FakeClock clock;
  // The 403 ends the call although attempts, a second endpoint and a scripted 200 remain. The
  // error names only the endpoint that answered 403 and leaves out the 503 before it.
  ScriptedFetcher fetcher(clock, {status(503), status(403), status(200)});
  auto result = run(fetcher, clock, {"https://a.test/production/", "https://b.test"});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(display(result.error()), "HTTP 403 from https://a.test/production/ \u2014 WAF/auth block");
  EXPECT_EQ(fetcher.urls.size(), 2U);
}

TEST(Failover, EmptyEndpointListIsExhaustedAtOnce) {
  testing::FakeClock clock;
  ScriptedFetcher fetcher(clock, {});
  auto result = run(fetcher, clock, {});
  ASSERT_FALSE(result.has_value());
  // With nothing to list, the text ends right after the colon and space.
  EXPECT_EQ(display(result.error()), "All endpoints exhausted: ");
  EXPECT_TRUE(fetcher.urls.empty());
}

TEST(Failover, BudgetBoundsWaitsAndStopsFurtherAttempts) {
  {  // A first attempt that takes 160 s leaves no budget for a second.
    testing::FakeClock clock;
    // No sleep is expected: the budget is already spent when the attempt fails, so the call ends
    // before any wait.
    ScriptedFetcher fetcher(clock, {slow(transport("slow"), 160s), status(200)});
    auto result = run(fetcher, clock, two);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(display(result.error()), "Retry budget exceeded");
    EXPECT_EQ(fetcher.urls.size(), 1U);
    EXPECT_TRUE(clock.sleeps.empty());
  }
  {  // A wait is cut short so as not to pass the budget; the next check then ends the call.
    testing::FakeClock clock;
    // The budget is 150 s. After 149,500 ms the usual wait of 1000 ms is cut to the 500 ms left,
    // which brings the clock to exactly 150,000 ms; that counts as exceeded, so the scripted 200
    // is never asked for.
    ScriptedFetcher fetcher(clock, {slow(status(503), 149'500ms), status(200)});
    auto result = run(fetcher, clock, two);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(display(result.error()), "Retry budget exceeded");
    EXPECT_EQ(clock.sleeps, (std::vector<Ms>{500ms}));
  }
  {  // 149 999 ms spent is still inside the budget.
    testing::FakeClock clock;
    // 148,999 ms plus the full wait of 1000 ms makes 149,999 ms, one short of the limit, so the
    // second attempt still runs.
    ScriptedFetcher fetcher(clock, {slow(status(503), 148'999ms), status(200, "late")});
    auto result = run(fetcher, clock, two);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->body, "late");
    EXPECT_EQ(clock.sleeps, (std::vector<Ms>{1000ms}));
  }
}

TEST(Failover, DefaultEndpointsPutTheGivenPrimaryFirst) {
  const auto builtin = default_endpoints();
  // The size is asserted, not just expected, because builtin[1] is read further down.
  ASSERT_EQ(builtin.size(), 2U);
  for (const auto& url : builtin) {
    EXPECT_TRUE(url.starts_with("https://")) << url;
    EXPECT_TRUE(url.ends_with("/production")) << url;
  }
  const auto custom = default_endpoints("http://127.0.0.1:9/production");
  EXPECT_EQ(custom, (std::vector<std::string>{"http://127.0.0.1:9/production", builtin[1]}));
  // An empty primary is taken as given and is not replaced by the built-in one.
  EXPECT_EQ(default_endpoints("")[0], "");
}

}  // namespace
}  // namespace loomi::relay

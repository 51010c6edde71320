// The asynchronous lock: waiters are served in arrival order, only one task holds it at a time,
// and a waiting task gives its thread back to the runtime.

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <future>
#include <numeric>
#include <thread>

#include "async/fifo_mutex.hpp"
#include "async/async_runtime.hpp"

namespace loomi::async {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

template <class Predicate>
bool eventually(Predicate predicate) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(FifoMutex, WaitersAreServedInArrivalOrder) {
  AsyncRuntime runtime(4);
  FifoMutex mutex;
  std::promise<void> release_first;
  auto released = release_first.get_future().share();
  std::mutex order_mutex;
  std::vector<int> order;

  // The first task holds the lock until told to let go.
  std::atomic<bool> first_holds{false};
  asio::co_spawn(runtime.executor(), [&]() -> asio::awaitable<void> {
    auto guard = co_await mutex.lock();
    first_holds = true;
    released.wait();
  }, asio::detached);
  ASSERT_TRUE(eventually([&] { return first_holds.load(); }));

  // Each waiter is queued before the next one is started, so arrival order is known.
  constexpr int waiter_count = 12;
  std::atomic<int> done{0};
  for (int index = 0; index < waiter_count; ++index) {
    asio::co_spawn(runtime.executor(), [&, index]() -> asio::awaitable<void> {
      auto guard = co_await mutex.lock();
      {
        std::lock_guard lock(order_mutex);
        order.push_back(index);
      }
      ++done;
    }, asio::detached);
    ASSERT_TRUE(eventually([&] { return mutex.waiting() == static_cast<std::size_t>(index + 1); }));
  }
  release_first.set_value();
  ASSERT_TRUE(eventually([&] { return done.load() == waiter_count; }));

  std::vector<int> expected(waiter_count);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(order, expected);
  EXPECT_EQ(mutex.waiting(), 0U);
}

TEST(FifoMutex, OnlyOneHolderAtATimeUnderContention) {
  AsyncRuntime runtime(4);
  FifoMutex mutex;
  std::atomic<int> holders{0};
  std::atomic<int> most_holders{0};
  std::atomic<int> finished{0};
  long shared_counter = 0;  // deliberately unsynchronised: the lock is its only protection
  constexpr int tasks = 8;
  constexpr int rounds = 200;
  for (int t = 0; t < tasks; ++t) {
    asio::co_spawn(runtime.executor(), [&]() -> asio::awaitable<void> {
      for (int round = 0; round < rounds; ++round) {
        auto guard = co_await mutex.lock();
        const int now = ++holders;
        int seen = most_holders.load();
        while (now > seen && !most_holders.compare_exchange_weak(seen, now)) {
        }
        ++shared_counter;
        --holders;
      }
      ++finished;
    }, asio::detached);
  }
  ASSERT_TRUE(eventually([&] { return finished.load() == tasks; }));
  EXPECT_EQ(most_holders.load(), 1);
  EXPECT_EQ(shared_counter, tasks * rounds);
}

TEST(FifoMutex, AWaitingTaskDoesNotBlockItsThread) {
  // One thread only: if waiting blocked it, the holder's timer could never fire.
  asio::io_context io(1);
  FifoMutex mutex;
  std::vector<std::string> steps;
  asio::co_spawn(io, [&]() -> asio::awaitable<void> {
    auto guard = co_await mutex.lock();
    steps.push_back("holder locked");
    asio::steady_timer timer(co_await asio::this_coro::executor, 20ms);
    co_await timer.async_wait(asio::use_awaitable);
    steps.push_back("holder releases");
  }, asio::detached);
  asio::co_spawn(io, [&]() -> asio::awaitable<void> {
    auto guard = co_await mutex.lock();
    steps.push_back("waiter locked");
  }, asio::detached);
  io.run_for(5s);
  EXPECT_EQ(steps, (std::vector<std::string>{"holder locked", "holder releases", "waiter locked"}));
}

TEST(Guarded, ReleasesTheLockWhenTheAccessEnds) {
  asio::io_context io(1);
  Guarded<std::vector<int>> values;
  bool finished = false;
  asio::co_spawn(io, [&]() -> asio::awaitable<void> {
    {
      auto access = co_await values.lock();
      access->push_back(1);
    }
    auto again = co_await values.lock();  // would wait forever if the first access kept the lock
    again->push_back(2);
    EXPECT_EQ(*again, (std::vector<int>{1, 2}));
    finished = true;
  }, asio::detached);
  io.run_for(5s);
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace loomi::async

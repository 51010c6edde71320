#pragma once

// The one way tests run coroutines: spawned on an io_context, served by a few threads, with a
// deadline so that a hang fails the test instead of blocking the run.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace loomi::testing {

// Runs the coroutines to completion on `io` with `threads` threads, then lets the
// io_context drain what they left behind (released transfers). A hang fails the test
// instead of blocking the run.
template <typename T>
std::vector<T> run_all(boost::asio::io_context& io, std::vector<boost::asio::awaitable<T>> work,
                       int threads = 1) {
  std::vector<std::future<T>> futures;
  for (auto& item : work) {
    futures.push_back(boost::asio::co_spawn(io, std::move(item), boost::asio::use_future));
  }
  io.restart();
  auto guard = boost::asio::make_work_guard(io);
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) pool.emplace_back([&io] { io.run(); });

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool finished = true;
  for (auto& future : futures) {
    finished = finished && future.wait_until(deadline) == std::future_status::ready;
  }
  guard.reset();
  // Out of work, run() returns by itself; give it a moment before stopping it.
  const auto drain_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!io.stopped() && std::chrono::steady_clock::now() < drain_deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  io.stop();
  for (auto& thread : pool) thread.join();
  if (!finished) throw std::runtime_error("coroutine did not finish within 20 s");

  std::vector<T> results;
  for (auto& future : futures) results.push_back(future.get());
  return results;
}

template <typename T>
T run(boost::asio::io_context& io, boost::asio::awaitable<T> work, int threads = 1) {
  std::vector<boost::asio::awaitable<T>> single;
  single.push_back(std::move(work));
  return std::move(run_all(io, std::move(single), threads).front());
}

// Runs one coroutine on an io_context of its own.
template <typename T>
T run_awaitable(boost::asio::awaitable<T> work) {
  boost::asio::io_context io;
  return run(io, std::move(work));
}

}  // namespace loomi::testing

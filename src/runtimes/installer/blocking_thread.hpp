#pragma once

// Runs a blocking call (waiting for a child process) on a thread of its own and resumes the
// awaiting coroutine on its executor with the answer, so the runtime's few worker threads are
// never held up while an installer runs for minutes.

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <thread>
#include <utility>

namespace loomi::runtimes::installer {

// `work` is called once, on the new thread, and must not throw. The thread is not joined: it
// ends by handing its answer to the caller's executor, whose runtime must still be there then
// (the application's lives until the process ends).
template <class T, class Work>
boost::asio::awaitable<T> on_blocking_thread(Work work) {
  auto start = [work = std::move(work)](auto handler) mutable {
    std::thread([work = std::move(work), handler = std::move(handler)]() mutable {
      T answer = work();
      const auto resume_on = boost::asio::get_associated_executor(handler);
      boost::asio::post(resume_on, [handler = std::move(handler), answer = std::move(answer)]() mutable {
        std::move(handler)(std::move(answer));
      });
    }).detach();
  };
  co_return co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, void(T)>(
      std::move(start), boost::asio::use_awaitable);
}

}  // namespace loomi::runtimes::installer

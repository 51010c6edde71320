/*
 * Turns blocking backend calls into awaitable ones. The public operations pack their arguments
 * into a function, run() queues it as a job and suspends the caller, and serve() executes jobs in
 * order on the store's thread. That thread and a timer compete to settle a shared Rendezvous, and
 * the first one resumes the caller. The mutex guards the queue, the closing flag and the stop
 * source of the running call, but is not held while the backend works.
 */
#include "platform/threaded_secret_store.hpp"

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <functional>
#include <mutex>
#include <utility>

namespace loomi::platform {

ThreadedSecretStore::ThreadedSecretStore(std::unique_ptr<BlockingSecretBackend> backend,
                                         std::chrono::milliseconds deadline)
    : backend_(std::move(backend)), deadline_(deadline), thread_([this] { serve(); }) {}

ThreadedSecretStore::~ThreadedSecretStore() {
  {
    // Setting the flag under the lock keeps the thread from missing it between testing its wait
    // condition and falling asleep.
    std::lock_guard lock(mutex_);
    closing_ = true;
    current_.request_stop();
  }
  wake_.notify_all();
  // Blocks until the backend returns from the running call, so shutdown takes as long as the
  // backend needs to react to the stop request.
  thread_.join();
}

void ThreadedSecretStore::submit(Job job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void ThreadedSecretStore::serve() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    // Tested before the queue is touched, so closing leaves queued jobs unrun; their callers can
    // then be answered only by their timers.
    if (closing_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    // A call whose caller has already been answered with the time-out is not started.
    if (job.stop.stop_requested()) continue;
    // Copies of a stop source share one state, so the destructor's request reaches this call. The
    // lock has been held since closing_ was tested, so shutdown cannot slip in between unnoticed.
    current_ = job.stop;
    // Released so that submit() and the destructor can proceed while the backend blocks.
    lock.unlock();
    job.run(job.stop.get_token());
    lock.lock();
    current_ = std::stop_source(std::nostopstate);
  }
}

namespace {

// Where a call's answer meets its caller. The first of the store's thread and the deadline to
// settle it resumes the caller on the caller's executor; the other finds it settled and touches
// nothing, so a late backend never reaches into a runtime that may have gone.
template <class T>
class Rendezvous {
 public:
  using Deliver = std::move_only_function<void(SecretOutcome<T>)>;

  void wait_with(Deliver deliver) {
    std::lock_guard lock(mutex_);
    deliver_ = std::move(deliver);
  }
  void settle(SecretOutcome<T> outcome) {
    Deliver deliver;
    {
      std::lock_guard lock(mutex_);
      // The function is taken out under the lock, so only one side can get it, and called after
      // the lock is released. The reset is needed because a moved-from function is not guaranteed
      // to be empty.
      deliver = std::move(deliver_);
      deliver_ = nullptr;
    }
    if (deliver) deliver(std::move(outcome));
  }

 private:
  std::mutex mutex_;
  Deliver deliver_;
};

}  // namespace

template <class T>
boost::asio::awaitable<SecretOutcome<T>> ThreadedSecretStore::run(
    std::function<SecretOutcome<T>(BlockingSecretBackend&, std::stop_token)> call) {
  const auto executor = co_await boost::asio::this_coro::executor;
  // Shared ownership lets the losing side still settle after this frame has been destroyed.
  auto rendezvous = std::make_shared<Rendezvous<T>>();
  std::stop_source stop;
  // The timer stays in this frame, on the caller's side: only the rendezvous is shared.
  boost::asio::steady_timer deadline(executor, deadline_);

  auto start = [this, rendezvous, stop, &deadline, call = std::move(call)](auto handler) mutable {
    // Must be registered before the timer and the job start: an outcome settled with no function
    // in place would be lost.
    rendezvous->wait_with([handler = std::move(handler)](SecretOutcome<T> outcome) mutable {
      const auto resume_on = boost::asio::get_associated_executor(handler);
      boost::asio::post(resume_on,
                        [handler = std::move(handler), outcome = std::move(outcome)]() mutable {
                          std::move(handler)(std::move(outcome));
                        });
    });
    // The clock starts before the job is queued, so waiting counts: with a 5000 ms deadline, a
    // call queued behind one that takes 3000 ms has about 2000 ms left.
    deadline.async_wait([rendezvous, stop](boost::system::error_code error) mutable {
      // The cancel() after the await lands here as an error, so an answered call is not marked as
      // stopped.
      if (error) return;
      // Serves both cases: a job still queued is skipped by serve(), and a running one sees the
      // request through its token.
      stop.request_stop();
      rendezvous->settle(std::unexpected(std::string(secret_store_timeout_text)));
    });
    BlockingSecretBackend& backend = *backend_;
    submit(Job{.stop = stop,
               .run = [rendezvous, call = std::move(call), &backend](std::stop_token token) {
                 rendezvous->settle(call(backend, std::move(token)));
               }});
  };
  auto outcome = co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&,
                                                      void(SecretOutcome<T>)>(
      std::move(start), boost::asio::use_awaitable);
  deadline.cancel();
  co_return outcome;
}

// Each call is built as a named function first; see the coroutine habit in docs/architecture.md.
boost::asio::awaitable<SecretOutcome<void>> ThreadedSecretStore::save(std::string name,
                                                                      std::string value) {
  std::function<SecretOutcome<void>(BlockingSecretBackend&, std::stop_token)> call =
      [name = std::move(name), value = std::move(value)](BlockingSecretBackend& backend,
                                                         std::stop_token stop) {
        // The strings belong to the closure, so these references stay valid even when the caller
        // has timed out and gone. A time-out therefore does not prove that nothing was saved.
        return backend.save(name, value, std::move(stop));
      };
  co_return co_await run<void>(std::move(call));
}

boost::asio::awaitable<SecretOutcome<std::optional<std::string>>> ThreadedSecretStore::read(
    std::string name) {
  std::function<SecretOutcome<std::optional<std::string>>(BlockingSecretBackend&, std::stop_token)>
      call = [name = std::move(name)](BlockingSecretBackend& backend, std::stop_token stop) {
        return backend.read(name, std::move(stop));
      };
  co_return co_await run<std::optional<std::string>>(std::move(call));
}

boost::asio::awaitable<SecretOutcome<void>> ThreadedSecretStore::remove(std::string name) {
  std::function<SecretOutcome<void>(BlockingSecretBackend&, std::stop_token)> call =
      [name = std::move(name)](BlockingSecretBackend& backend, std::stop_token stop) {
        return backend.remove(name, std::move(stop));
      };
  co_return co_await run<void>(std::move(call));
}

}  // namespace loomi::platform

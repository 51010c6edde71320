#pragma once

// An asynchronous mutual-exclusion lock for coroutines. A task that has to wait suspends and
// gives its thread back to the runtime; waiters get the lock in the order they asked for it,
// because unlocking hands the lock straight to the oldest waiter.

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

namespace loomi::async {

class FifoMutex {
 public:
  // Holding a Guard is holding the lock; it unlocks when destroyed.
  class Guard {
   public:
    Guard() = default;
    explicit Guard(FifoMutex* owner) : owner_(owner) {}
    Guard(Guard&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Guard& operator=(Guard&& other) noexcept {
      if (this != &other) {
        release();
        owner_ = std::exchange(other.owner_, nullptr);
      }
      return *this;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { release(); }

    void release() {
      if (owner_ != nullptr) std::exchange(owner_, nullptr)->unlock();
    }

   private:
    FifoMutex* owner_ = nullptr;
  };

  FifoMutex() = default;
  FifoMutex(const FifoMutex&) = delete;
  FifoMutex& operator=(const FifoMutex&) = delete;

  boost::asio::awaitable<Guard> lock();

  // Tasks currently waiting; for tests and diagnostics.
  std::size_t waiting() const {
    std::lock_guard lock(state_);
    return waiters_.size();
  }

 private:
  // A suspended task, resumed on its own executor when the lock passes to it.
  struct Waiter {
    boost::asio::any_io_executor executor;
    boost::asio::any_completion_handler<void()> resume;
  };

  bool try_acquire() {
    std::lock_guard lock(state_);
    if (locked_) return false;
    locked_ = true;
    return true;
  }

  template <class Token>
  auto async_wait_turn(boost::asio::any_io_executor executor, Token&& token) {
    return boost::asio::async_initiate<Token, void()>(
        [this, executor](auto handler) {
          Waiter waiter{executor, std::move(handler)};
          std::unique_lock lock(state_);
          if (!locked_) {
            // Released between the failed try and now: take it, but complete asynchronously.
            locked_ = true;
            lock.unlock();
            resume(std::move(waiter));
            return;
          }
          waiters_.push_back(std::move(waiter));
        },
        token);
  }

  void unlock() {
    std::unique_lock lock(state_);
    if (waiters_.empty()) {
      locked_ = false;
      return;
    }
    Waiter next = std::move(waiters_.front());
    waiters_.pop_front();
    lock.unlock();  // the lock stays taken: ownership passes to `next`
    resume(std::move(next));
  }

  static void resume(Waiter waiter) {
    auto executor = waiter.executor;
    boost::asio::post(executor, [handler = std::move(waiter.resume)]() mutable { std::move(handler)(); });
  }

  mutable std::mutex state_;
  bool locked_ = false;
  std::deque<Waiter> waiters_;
};

inline boost::asio::awaitable<FifoMutex::Guard> FifoMutex::lock() {
  if (!try_acquire()) {
    co_await async_wait_turn(co_await boost::asio::this_coro::executor, boost::asio::use_awaitable);
  }
  co_return Guard(this);
}

// A value that can only be reached while its FifoMutex is held.
template <class T>
class Guarded {
 public:
  class Access {
   public:
    Access(FifoMutex::Guard guard, T& value) : guard_(std::move(guard)), value_(&value) {}
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

   private:
    FifoMutex::Guard guard_;
    T* value_;
  };

  template <class... Args>
  explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}

  boost::asio::awaitable<Access> lock() {
    auto guard = co_await mutex_.lock();
    co_return Access(std::move(guard), value_);
  }

  FifoMutex& mutex() { return mutex_; }

 private:
  FifoMutex mutex_;
  T value_;
};

}  // namespace loomi::async

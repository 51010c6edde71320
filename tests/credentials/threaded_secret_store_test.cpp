// The store over a blocking backend: answers pass through, calls run one at a time off the
// caller's thread, and a backend that does not answer is cut off at the deadline.

#include "platform/threaded_secret_store.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/detached.hpp>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "run_coroutines.hpp"

namespace loomi::platform {
namespace {

using namespace std::chrono_literals;
using testing::run_awaitable;
using Read = SecretOutcome<std::optional<std::string>>;

// Answers from a table; can be told to hang until its call is stopped.
class ScriptedBackend final : public BlockingSecretBackend {
 public:
  SecretOutcome<void> save(const std::string& name, const std::string& value,
                           std::stop_token stop) override {
    const Visit visit(*this, stop);
    std::lock_guard lock(mutex);
    if (failure) return std::unexpected(*failure);
    values[name] = value;
    return {};
  }
  SecretOutcome<std::optional<std::string>> read(const std::string& name,
                                                 std::stop_token stop) override {
    const Visit visit(*this, stop);
    std::lock_guard lock(mutex);
    if (failure) return std::unexpected(*failure);
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  }
  SecretOutcome<void> remove(const std::string& name, std::stop_token stop) override {
    const Visit visit(*this, stop);
    std::lock_guard lock(mutex);
    if (failure) return std::unexpected(*failure);
    values.erase(name);
    return {};
  }

  std::mutex mutex;
  std::map<std::string, std::string> values;
  std::optional<std::string> failure;
  std::atomic<bool> hang{false};
  std::shared_ptr<std::atomic<int>> stops_seen = std::make_shared<std::atomic<int>>(0);
  std::atomic<int> most_at_once{0};
  std::atomic<std::thread::id> last_thread;

 private:
  // Counts the calls inside the backend at once; a hanging call waits here for its stop.
  class Visit {
   public:
    Visit(ScriptedBackend& backend, const std::stop_token& stop) : backend_(backend) {
      backend_.last_thread = std::this_thread::get_id();
      const int now = ++backend_.running_;
      int most = backend_.most_at_once;
      while (now > most && !backend_.most_at_once.compare_exchange_weak(most, now)) {
      }
      std::this_thread::sleep_for(2ms);  // long enough for overlapping calls to meet here
      if (backend_.hang) {
        std::mutex wait_mutex;
        std::condition_variable_any never;
        std::unique_lock wait_lock(wait_mutex);
        never.wait(wait_lock, stop, [] { return false; });
        ++*backend_.stops_seen;
      }
    }
    ~Visit() { --backend_.running_; }
    Visit(const Visit&) = delete;
    Visit& operator=(const Visit&) = delete;

   private:
    ScriptedBackend& backend_;
  };
  std::atomic<int> running_{0};
};

struct Fixture {
  explicit Fixture(std::chrono::milliseconds deadline = 2000ms) {
    auto owned = std::make_unique<ScriptedBackend>();
    backend = owned.get();
    stops_seen = owned->stops_seen;
    store = std::make_unique<ThreadedSecretStore>(std::move(owned), deadline);
  }
  ScriptedBackend* backend;
  std::shared_ptr<std::atomic<int>> stops_seen;
  std::unique_ptr<ThreadedSecretStore> store;
};

TEST(ThreadedSecretStore, PassesTheBackendsAnswersThrough) {
  Fixture f;
  EXPECT_EQ(run_awaitable(f.store->read("a")), Read(std::nullopt));
  EXPECT_TRUE(run_awaitable(f.store->save("a", "value a")).has_value());
  EXPECT_EQ(run_awaitable(f.store->read("a")), Read("value a"));
  EXPECT_NE(f.backend->last_thread.load(), std::this_thread::get_id());
  EXPECT_TRUE(run_awaitable(f.store->remove("a")).has_value());
  EXPECT_EQ(run_awaitable(f.store->read("a")), Read(std::nullopt));

  f.backend->failure = "The system keyring is locked";
  const auto read = run_awaitable(f.store->read("a"));
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error(), "The system keyring is locked");
  const auto saved = run_awaitable(f.store->save("a", "b"));
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), "The system keyring is locked");
}

TEST(ThreadedSecretStore, CallsFromManyTasksRunOneAtATime) {
  Fixture f;
  boost::asio::io_context io;
  std::atomic<int> answered{0};
  for (int i = 0; i < 8; ++i) {
    const std::string name = "n" + std::to_string(i);
    auto task = [](ThreadedSecretStore& store, std::string key,
                   std::atomic<int>& done) -> boost::asio::awaitable<void> {
      if ((co_await store.save(key, key + "-value")).has_value()) ++done;
    };
    boost::asio::co_spawn(io, task(*f.store, name, answered), boost::asio::detached);
  }
  std::thread second([&io] { io.run(); });
  io.run();
  second.join();
  EXPECT_EQ(answered, 8);
  EXPECT_EQ(f.backend->most_at_once, 1);
  EXPECT_EQ(f.backend->values.size(), 8U);
}

TEST(ThreadedSecretStore, ABackendThatDoesNotAnswerIsCutOffAtTheDeadline) {
  Fixture f(150ms);
  f.backend->hang = true;
  const auto started = std::chrono::steady_clock::now();
  const auto read = run_awaitable(f.store->read("a"));
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error(), "The credential store did not answer in time");
  EXPECT_GE(took, 150ms);
  EXPECT_LT(took, 1500ms);

  // The hung call was told to stop, so the store's thread is free for the next one.
  f.backend->hang = false;
  EXPECT_TRUE(run_awaitable(f.store->save("a", "after")).has_value());
  EXPECT_EQ(*f.stops_seen, 1);
  EXPECT_EQ(run_awaitable(f.store->read("a")), Read("after"));
}

TEST(ThreadedSecretStore, ClosingStopsTheCallInProgress) {
  Fixture f(10s);
  f.backend->hang = true;
  boost::asio::io_context io;
  boost::asio::co_spawn(io, f.store->remove("a"), boost::asio::detached);
  io.run_for(100ms);  // the call is now waiting in the backend
  const auto started = std::chrono::steady_clock::now();
  f.store.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  EXPECT_EQ(*f.stops_seen, 1);
}

}  // namespace
}  // namespace loomi::platform

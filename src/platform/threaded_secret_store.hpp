#pragma once

// A SecretStore over a backend whose calls block (the system's keyring libraries are made that
// way). Calls run one at a time on a thread of the store's own, so the runtime's workers only
// await them; each call has a deadline, after which the caller gets a failure and the backend is
// asked to stop through the call's stop token.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "platform/secret_store.hpp"

namespace loomi::platform {

// What a keyring library offers, called on the store's thread only. A backend should return soon
// after `stop` is requested; what it returns then is no longer awaited.
class BlockingSecretBackend {
 public:
  virtual ~BlockingSecretBackend() = default;
  virtual SecretOutcome<void> save(const std::string& name, const std::string& value,
                                   std::stop_token stop) = 0;
  virtual SecretOutcome<std::optional<std::string>> read(const std::string& name,
                                                         std::stop_token stop) = 0;
  virtual SecretOutcome<void> remove(const std::string& name, std::stop_token stop) = 0;
};

inline constexpr std::string_view secret_store_timeout_text =
    "The credential store did not answer in time";

class ThreadedSecretStore final : public SecretStore {
 public:
  ThreadedSecretStore(std::unique_ptr<BlockingSecretBackend> backend,
                      std::chrono::milliseconds deadline);
  // Stops the call in progress, waits for the backend to return, and drops queued calls.
  ~ThreadedSecretStore() override;
  ThreadedSecretStore(const ThreadedSecretStore&) = delete;
  ThreadedSecretStore& operator=(const ThreadedSecretStore&) = delete;

  boost::asio::awaitable<SecretOutcome<void>> save(std::string name, std::string value) override;
  boost::asio::awaitable<SecretOutcome<std::optional<std::string>>> read(std::string name) override;
  boost::asio::awaitable<SecretOutcome<void>> remove(std::string name) override;

 private:
  struct Job {
    std::stop_source stop;
    std::function<void(std::stop_token)> run;
  };

  template <class T>
  boost::asio::awaitable<SecretOutcome<T>> run(
      std::function<SecretOutcome<T>(BlockingSecretBackend&, std::stop_token)> call);
  void submit(Job job);
  void serve();

  std::unique_ptr<BlockingSecretBackend> backend_;
  std::chrono::milliseconds deadline_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::stop_source current_;  // the call the thread is running; stopped on shutdown
  bool closing_ = false;
  std::thread thread_;  // last: starts once everything it uses exists
};

}  // namespace loomi::platform

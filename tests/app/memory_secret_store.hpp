/*
 * Keeps secrets in a map behind the asynchronous SecretStore interface. Saving, reading and
 * removing take the same steps: count the call, lock, return the failure if one is set, and only
 * then touch the map. The one mutex also covers fail_with and values, so a test can use them while
 * commands run on other threads.
 */
#pragma once

// A credential store in memory, for tests that build a Core. It counts the calls that reach it
// and can be told to fail every call with one message.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/secret_store.hpp"

namespace loomi::testing {

class MemorySecretStore final : public platform::SecretStore {
 public:
  boost::asio::awaitable<platform::SecretOutcome<void>> save(std::string name,
                                                             std::string value) override {
    // Counted before the failure check, so calls that are made to fail count too.
    ++calls;
    std::lock_guard lock(mutex_);
    if (failure_) co_return std::unexpected(*failure_);
    values_[std::move(name)] = std::move(value);
    co_return platform::SecretOutcome<void>();
  }

  boost::asio::awaitable<platform::SecretOutcome<std::optional<std::string>>> read(
      std::string name) override {
    ++calls;
    std::lock_guard lock(mutex_);
    if (failure_) co_return std::unexpected(*failure_);
    const auto found = values_.find(name);
    // An unknown name is a success with an empty optional, not an error.
    if (found == values_.end()) co_return std::optional<std::string>();
    co_return std::optional<std::string>(found->second);
  }

  boost::asio::awaitable<platform::SecretOutcome<void>> remove(std::string name) override {
    ++calls;
    std::lock_guard lock(mutex_);
    if (failure_) co_return std::unexpected(*failure_);
    values_.erase(name);
    co_return platform::SecretOutcome<void>();
  }

  void fail_with(std::string message) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(message);
  }
  std::map<std::string, std::string> values() const {
    std::lock_guard lock(mutex_);
    return values_;
  }

  std::atomic<int> calls{0};

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> values_;
  std::optional<std::string> failure_;
};

// Returned as the interface; a test that needs calls, values or fail_with must create the class
// itself.
inline std::unique_ptr<platform::SecretStore> memory_secret_store() {
  return std::make_unique<MemorySecretStore>();
}

}  // namespace loomi::testing

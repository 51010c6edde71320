#pragma once

// The history's own thread. The store is opened there on the first command (so start-up never
// waits for the file) and every command's work runs there, one at a time, while the coroutine
// that asked waits without holding a runtime worker; the answer comes back on the runtime.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "history/history_store.hpp"
#include "loomi/json/json.hpp"

namespace loomi::history {

class HistoryService {
 public:
  using Outcome = std::expected<Json, std::string>;
  using StoreWork = std::function<Outcome(HistoryStore& store, std::int64_t now_ms)>;

  // `file` is where the history lives, or why there is no place for it (no home folder).
  explicit HistoryService(std::expected<std::filesystem::path, std::string> file);
  // Lets the call in progress finish, drops those still queued, then closes the store.
  ~HistoryService();
  HistoryService(const HistoryService&) = delete;
  HistoryService& operator=(const HistoryService&) = delete;

  // Runs `work` on the history's thread and answers on the caller's executor.
  boost::asio::awaitable<Outcome> run(StoreWork work);

 private:
  static boost::asio::awaitable<Outcome> run_on_store_thread(HistoryService* service,
                                                             StoreWork work);
  Outcome run_now(const StoreWork& work);

  std::expected<std::filesystem::path, std::string> file_;
  std::optional<HistoryStore> store_;  // used on the thread alone
  boost::asio::thread_pool thread_{1};
};

// The answer of `history_status` from the store's status.
Json status_json(const StoreStatus& status);

}  // namespace loomi::history

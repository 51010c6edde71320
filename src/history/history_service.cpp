/*
 * Runs store work on a pool of one thread, so no two pieces of work touch the store at once. run
 * spawns a coroutine there and waits for it; that coroutine calls run_now, which opens the store
 * if needed and then invokes the work. A std::exception thrown on the way becomes error text.
 */
#include "history/history_service.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>

#include "history/store_state.hpp"
#include "logging/logging.hpp"

namespace loomi::history {

HistoryService::HistoryService(std::expected<std::filesystem::path, std::string> file)
    : file_(std::move(file)) {
  if (!file_)
    logging::logger("quorvex_loomi::history")->warn("the history has no folder: {}", file_.error());
}

HistoryService::~HistoryService() {
  // The join must come before the members are destroyed, because work still running uses the
  // store.
  thread_.stop();
  thread_.join();
}

boost::asio::awaitable<HistoryService::Outcome> HistoryService::run(StoreWork work) {
  auto on_store_thread = run_on_store_thread(this, std::move(work));
  auto outcome = co_await boost::asio::co_spawn(thread_.get_executor(), std::move(on_store_thread),
                                                boost::asio::use_awaitable);
  co_return outcome;
}

boost::asio::awaitable<HistoryService::Outcome> HistoryService::run_on_store_thread(
    HistoryService* service, StoreWork work) {
  co_return service->run_now(work);
}

HistoryService::Outcome HistoryService::run_now(const StoreWork& work) {
  const std::int64_t now_ms = system_now_ms();
  // The edge where a library's exception (an allocation, a JSON misuse) becomes a message.
  try {
    // Filled once and kept, even when the file could not be opened. If opening throws, the
    // optional stays empty and the next command starts over.
    if (!store_) {
      store_.emplace(file_ ? HistoryStore::open(StoreOptions{.file = *file_}, now_ms)
                           : HistoryStore::without_place(file_.error()));
    }
    return work(*store_, now_ms);
  } catch (const std::exception& error) {
    logging::logger("quorvex_loomi::history")->error("a history command failed: {}", error.what());
    return std::unexpected("The history command failed: " + std::string(error.what()));
  }
}

Json status_json(const StoreStatus& status) {
  const auto text_or_null = [](const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
  };
  Json answer = Json::object();
  answer["state"] = status.state;
  answer["notice"] = text_or_null(status.notice);
  answer["moved_to"] = text_or_null(status.moved_to);
  answer["detail"] = text_or_null(status.detail);
  return answer;
}

}  // namespace loomi::history

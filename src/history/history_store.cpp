/*
 * Creates the store around a heap-held State and reports its status; both factories return a store
 * even when there is no usable file, with the reason kept in the state.
 */
#include "history/history_store.hpp"

#include "history/store_state.hpp"

namespace loomi::history {

// These are defined here because deleting State through unique_ptr needs its full definition,
// which store_state.hpp brings in.
HistoryStore::HistoryStore(std::unique_ptr<State> state) : state_(std::move(state)) {}
HistoryStore::HistoryStore(HistoryStore&&) noexcept = default;
HistoryStore& HistoryStore::operator=(HistoryStore&&) noexcept = default;
HistoryStore::~HistoryStore() = default;

HistoryStore HistoryStore::open(StoreOptions options, std::int64_t now_ms) {
  auto state = std::make_unique<State>();
  state->options = std::move(options);
  state->try_open(now_ms);
  return HistoryStore(std::move(state));
}

HistoryStore HistoryStore::without_place(std::string reason) {
  auto state = std::make_unique<State>();
  state->placeless = true;
  state->status = StoreStatus{"unavailable", "failed", std::nullopt, std::move(reason)};
  return HistoryStore(std::move(state));
}

StoreStatus HistoryStore::status() {
  // Asking is a use like any other: a store that could not be opened tries again.
  (void)state_->readable();
  return state_->status;
}

}  // namespace loomi::history

/*
 * Keeps the signal of each streaming query under its identifier, guarded by one mutex. A stream
 * task enters its query and holds the returned signal; cancelling or finishing removes the entry.
 */
#include "streaming/query_table.hpp"

namespace loomi::streaming {

std::shared_ptr<CancelSignal> QueryTable::enter(const std::string& query_id,
                                                boost::asio::any_io_executor executor) {
  auto signal = std::make_shared<CancelSignal>(std::move(executor));
  std::lock_guard lock(mutex_);
  // Entering an identifier again replaces the earlier signal, so a later cancel reaches only the
  // newer query.
  signals_.insert_or_assign(query_id, signal);
  return signal;
}

bool QueryTable::cancel(const std::string& query_id) {
  std::shared_ptr<CancelSignal> signal;
  {
    std::lock_guard lock(mutex_);
    auto found = signals_.find(query_id);
    if (found == signals_.end()) return false;
    // The shared pointer keeps the signal alive through raise() even if its task lets go
    // meanwhile.
    signal = found->second.lock();
    signals_.erase(found);
  }
  // Gone already: its task ended without finishing (the runtime stopped), nothing is left to stop.
  if (!signal) return false;
  // Raised after the mutex is released, so waiters are not woken while the table is locked.
  signal->raise();
  return true;
}

void QueryTable::finish(const std::string& query_id) {
  std::lock_guard lock(mutex_);
  signals_.erase(query_id);
}

std::size_t QueryTable::size() const {
  std::lock_guard lock(mutex_);
  return signals_.size();
}

}  // namespace loomi::streaming

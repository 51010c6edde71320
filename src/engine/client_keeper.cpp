/*
 * Keeps the owning pointers to clients in a map keyed by address and hands out weak references.
 * Removal moves the pointers out under the mutex and lets them go after unlocking, so no client is
 * destroyed by the keeper while the mutex is held.
 */
#include "engine/client_keeper.hpp"

#include <boost/asio/execution/context.hpp>
#include <boost/asio/query.hpp>

namespace loomi::engine {

ClientKeeper& ClientKeeper::of(const boost::asio::any_io_executor& executor) {
  auto& context = boost::asio::query(executor, boost::asio::execution::context);
  // Creates the keeper on the first call for this context and returns the same one afterwards.
  return boost::asio::use_service<ClientKeeper>(context);
}

std::weak_ptr<const model_api::AnthropicClient> ClientKeeper::keep(model_api::AnthropicClient client) {
  auto kept = std::make_shared<const model_api::AnthropicClient>(std::move(client));
  std::lock_guard lock(mutex_);
  clients_.emplace(kept.get(), kept);
  return kept;
}

void ClientKeeper::release(const model_api::AnthropicClient* client) {
  std::shared_ptr<const model_api::AnthropicClient> going;
  {
    std::lock_guard lock(mutex_);
    auto found = clients_.find(client);
    // A client already released, or let go by shutdown(), is ignored; the pointer serves only as a
    // key and is not dereferenced.
    if (found == clients_.end()) return;
    going = std::move(found->second);
    clients_.erase(found);
  }
  // Destroyed here, outside the lock.
}

void ClientKeeper::shutdown() {
  std::map<const model_api::AnthropicClient*, std::shared_ptr<const model_api::AnthropicClient>> going;
  {
    std::lock_guard lock(mutex_);
    going.swap(clients_);
  }
}

}  // namespace loomi::engine

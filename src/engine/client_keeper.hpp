#pragma once

// Who owns the engine's client: the runtime it runs on. The HTTP client under it must be gone
// before its io_context is, but the engine lives in AppState, which outlives the runtime when
// the core shuts down. So the client is kept by a service of the io_context, which lets it go
// when the io_context shuts down, and the engine holds only a weak reference.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/execution_context.hpp>
#include <map>
#include <memory>
#include <mutex>

#include "loomi/model_api/anthropic_client.hpp"

namespace loomi::engine {

class ClientKeeper final : public boost::asio::execution_context::service {
 public:
  using key_type = ClientKeeper;
  static inline boost::asio::execution_context::id id;

  explicit ClientKeeper(boost::asio::execution_context& context) : service(context) {}

  // The keeper of the io_context behind `executor`.
  static ClientKeeper& of(const boost::asio::any_io_executor& executor);

  std::weak_ptr<const model_api::AnthropicClient> keep(model_api::AnthropicClient client);
  // Lets the client go, if it is still kept.
  void release(const model_api::AnthropicClient* client);

 private:
  void shutdown() override;

  std::mutex mutex_;
  std::map<const model_api::AnthropicClient*, std::shared_ptr<const model_api::AnthropicClient>> clients_;
};

}  // namespace loomi::engine

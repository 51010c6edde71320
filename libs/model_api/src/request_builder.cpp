/*
 * Gathers a model, a token limit and messages into a request whose stream flag is set on by either
 * build. The paired overloads let a named builder be reused and a temporary one be chained without
 * copying.
 */
#include "loomi/model_api/request_builder.hpp"

#include <utility>

namespace loomi::model_api {

CreateMessageRequestBuilder::CreateMessageRequestBuilder(std::string model,
                                                         std::uint32_t max_tokens) {
  request_.model = std::move(model);
  request_.max_tokens = max_tokens;
}

CreateMessageRequestBuilder& CreateMessageRequestBuilder::add_message(ApiMessage message) & {
  request_.messages.push_back(std::move(message));
  return *this;
}

CreateMessageRequestBuilder&& CreateMessageRequestBuilder::add_message(ApiMessage message) && {
  request_.messages.push_back(std::move(message));
  return std::move(*this);
}

// Works on a copy, so the builder can take more messages and build again.
CreateMessageRequest CreateMessageRequestBuilder::build() const& {
  CreateMessageRequest request = request_;
  request.stream = true;
  return request;
}

// Moves the request out, so the builder's contents must not be relied on afterwards.
CreateMessageRequest CreateMessageRequestBuilder::build() && {
  request_.stream = true;
  return std::move(request_);
}

}  // namespace loomi::model_api

#pragma once

// Assembles the request of one query: a model, a token limit and the messages in order; every
// optional setting stays absent, and the built request always streams.

#include <cstdint>
#include <string>

#include "loomi/model_api/request.hpp"

namespace loomi::model_api {

class CreateMessageRequestBuilder {
 public:
  CreateMessageRequestBuilder(std::string model, std::uint32_t max_tokens);

  // Appends at the end; calls chain.
  CreateMessageRequestBuilder& add_message(ApiMessage message) &;
  CreateMessageRequestBuilder&& add_message(ApiMessage message) &&;

  CreateMessageRequest build() const&;
  CreateMessageRequest build() &&;

 private:
  CreateMessageRequest request_;
};

}  // namespace loomi::model_api

#pragma once

// Token counts of the Messages API. Input and output are required; the two cache counts read as
// 0 when their keys are missing. Every count must be a non-negative integer that fits 64 bits.

#include <cstdint>
#include <expected>
#include <string>

#include "loomi/json/json.hpp"

namespace loomi::model_api {

struct UsageInfo {
  std::uint64_t input_tokens = 0;
  std::uint64_t output_tokens = 0;
  std::uint64_t cache_creation_input_tokens = 0;
  std::uint64_t cache_read_input_tokens = 0;
  bool operator==(const UsageInfo&) const = default;
};

// Unknown keys are ignored.
std::expected<UsageInfo, std::string> read_usage_info(const Json& value);

}  // namespace loomi::model_api

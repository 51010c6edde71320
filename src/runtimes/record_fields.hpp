#pragma once

// Reading a record field by field, stopping at the first failure, for the readers of the local
// model servers' replies.

#include <string>
#include <string_view>

#include "loomi/json/decode.hpp"

namespace loomi::runtimes {

// Reads `key` into `target`; on failure keeps the reason in `failure` and answers false.
template <class T>
bool read_into(const Json& object, std::string_view key, T& target, std::string& failure) {
  auto value = json::read_field<T>(object, key);
  if (!value) {
    failure = std::move(value.error());
    return false;
  }
  target = std::move(*value);
  return true;
}

}  // namespace loomi::runtimes

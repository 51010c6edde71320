#pragma once

// Field access shared by the record readers: a missing key, a wrong JSON type or a bad count is
// a failure described in the reader's words; an explicit null in an optional field is absent.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "loomi/json/json.hpp"

namespace loomi::model_api::detail {

template <typename T>
using Read = std::expected<T, std::string>;

std::unexpected<std::string> missing_field(const std::string& key);
std::unexpected<std::string> wrong_type(const std::string& key, const char* expected);

// Nothing when the value is not an object or has no such key.
const Json* member(const Json& object, const std::string& key);

Read<const Json*> required_value(const Json& object, const std::string& key);
Read<std::string> required_string(const Json& object, const std::string& key);
Read<bool> required_bool(const Json& object, const std::string& key);
Read<std::optional<std::string>> optional_string(const Json& object, const std::string& key);
Read<std::optional<bool>> optional_bool(const Json& object, const std::string& key);

// A non-negative integer that fits 64 bits; anything else (a float, a negative, null, text) fails.
Read<std::uint64_t> count(const Json& value, const std::string& key);

// The string at `key` when there is one, else nothing (for the lenient event fields).
std::optional<std::string> string_if_present(const Json& object, const std::string& key);

}  // namespace loomi::model_api::detail

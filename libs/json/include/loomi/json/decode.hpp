#pragma once

// Reading JSON values into typed arguments and records. A failure explains what was wrong with
// the value; the command layer adds which key of which command it was.

#include <concepts>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "loomi/json/json.hpp"

namespace loomi::json {

template <class T>
using Decoded = std::expected<T, std::string>;

// "a string", "a number", "null", ... for messages.
std::string describe_json_type(const Json& value);
std::string type_mismatch(std::string_view expected, const Json& found);

// Decoder<T>::decode(value) reads a present, non-null value. Records specialise it next to
// their own definition.
template <class T>
struct Decoder;

template <>
struct Decoder<std::string> {
  static Decoded<std::string> decode(const Json& value) {
    if (!value.is_string()) return std::unexpected(type_mismatch("a string", value));
    return value.get<std::string>();
  }
};

template <>
struct Decoder<bool> {
  static Decoded<bool> decode(const Json& value) {
    if (!value.is_boolean()) return std::unexpected(type_mismatch("a boolean", value));
    return value.get<bool>();
  }
};

template <std::integral T>
  requires(!std::same_as<T, bool>)
struct Decoder<T> {
  static Decoded<T> decode(const Json& value) {
    const std::string wanted = type_name();
    if (value.is_number_unsigned()) {
      const auto number = value.get<std::uint64_t>();
      if (number > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        return std::unexpected("number out of range, expected " + wanted);
      }
      return static_cast<T>(number);
    }
    if (value.is_number_integer()) {
      const auto number = value.get<std::int64_t>();
      if (number < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          (number > 0 &&
           static_cast<std::uint64_t>(number) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))) {
        return std::unexpected("number out of range, expected " + wanted);
      }
      return static_cast<T>(number);
    }
    return std::unexpected(type_mismatch(wanted, value));
  }

 private:
  static std::string type_name() {
    return std::string(std::is_signed_v<T> ? "a signed " : "an unsigned ") +
           std::to_string(sizeof(T) * 8) + "-bit integer";
  }
};

template <>
struct Decoder<double> {
  static Decoded<double> decode(const Json& value) {
    if (!value.is_number()) return std::unexpected(type_mismatch("a number", value));
    return value.get<double>();
  }
};

template <>
struct Decoder<Json> {
  static Decoded<Json> decode(const Json& value) { return value; }
};

template <class T>
struct Decoder<std::vector<T>> {
  static Decoded<std::vector<T>> decode(const Json& value) {
    if (!value.is_array()) return std::unexpected(type_mismatch("a list", value));
    std::vector<T> items;
    items.reserve(value.size());
    for (std::size_t index = 0; index < value.size(); ++index) {
      auto item = Decoder<T>::decode(value[index]);
      if (!item) return std::unexpected("item " + std::to_string(index) + ": " + item.error());
      items.push_back(std::move(*item));
    }
    return items;
  }
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// The value under `key`, or nullptr when the key is absent or null: both mean "not given".
const Json* given_value(const Json& object, std::string_view key);

// Reads `key` of an object. An optional T reads absent and null as std::nullopt; any other T
// must be given. Unknown keys of the object are never looked at.
template <class T>
Decoded<T> read_key(const Json& object, std::string_view key) {
  const Json* value = given_value(object, key);
  if constexpr (IsOptional<T>::value) {
    if (value == nullptr) return T{};
    auto inner = Decoder<typename T::value_type>::decode(*value);
    if (!inner) return std::unexpected(std::move(inner.error()));
    return T{std::move(*inner)};
  } else {
    if (value == nullptr) return std::unexpected("missing required key `" + std::string(key) + "`");
    return Decoder<T>::decode(*value);
  }
}

// Reads one field of a record: failures name the field, so a caller reading a record argument
// can say "field `prompt`: ...".
template <class T>
Decoded<T> read_field(const Json& object, std::string_view key) {
  auto value = read_key<T>(object, key);
  if (!value && given_value(object, key) != nullptr) {
    return std::unexpected("field `" + std::string(key) + "`: " + value.error());
  }
  if (!value) return std::unexpected("missing field `" + std::string(key) + "`");
  return value;
}

// Reads one field into `target` for a reader that goes field by field and stops at the first
// failure: false, with the failure kept, when it cannot be read.
template <class T>
bool read_into(const Json& object, std::string_view key, T& target, std::string& failure) {
  auto value = read_field<T>(object, key);
  if (!value) {
    failure = std::move(value.error());
    return false;
  }
  target = std::move(*value);
  return true;
}

// For records: the value must be an object before its fields are read.
Decoded<const Json*> expect_object(const Json& value);

}  // namespace loomi::json

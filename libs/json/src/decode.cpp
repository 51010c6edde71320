/*
 * Holds the non-template helpers behind the decoders: the wording of type errors, key lookup and
 * the object check.
 */
#include "loomi/json/decode.hpp"

namespace loomi::json {

std::string describe_json_type(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::string:
      return "a string";
    // The parser stores 5 as unsigned and -5 as signed; messages treat both alike.
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a number";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "a list";
    default:
      return "an unsupported value";
  }
}

std::string type_mismatch(std::string_view expected, const Json& found) {
  return "expected " + std::string(expected) + ", found " + describe_json_type(found);
}

// The pointer refers into `object`, so it must not outlive it. A non-object also gives nullptr,
// which makes read_key report a required key as missing.
const Json* given_value(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

Decoded<const Json*> expect_object(const Json& value) {
  if (!value.is_object()) return std::unexpected(type_mismatch("an object", value));
  return &value;
}

}  // namespace loomi::json

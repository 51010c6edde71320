/*
 * Looks up keys in JSON values and checks their types, giving either the value or a failure text
 * that names the key. The keyed readers all go through member, which treats a value that is not an
 * object as having no keys, so asking 5 for a required "id" reports a missing field and not a
 * wrong type.
 */
#include "json_fields.hpp"

namespace loomi::model_api::detail {

std::unexpected<std::string> missing_field(const std::string& key) {
  return std::unexpected("missing field `" + key + "`");
}

// The expected text carries its own article: key "id" with "a string" gives "invalid type for
// `id`, expected a string".
std::unexpected<std::string> wrong_type(const std::string& key, const char* expected) {
  return std::unexpected("invalid type for `" + key + "`, expected " + expected);
}

// The pointer leads into the given object, so it must not be used after that object is changed or
// destroyed.
const Json* member(const Json& object, const std::string& key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// An explicit null counts as present here: {"a":null} gives a pointer to the null, and only an
// absent key fails.
Read<const Json*> required_value(const Json& object, const std::string& key) {
  const Json* value = member(object, key);
  if (value == nullptr) return missing_field(key);
  return value;
}

Read<std::string> required_string(const Json& object, const std::string& key) {
  const Json* value = member(object, key);
  if (value == nullptr) return missing_field(key);
  if (!value->is_string()) return wrong_type(key, "a string");
  return value->get<std::string>();
}

Read<bool> required_bool(const Json& object, const std::string& key) {
  const Json* value = member(object, key);
  if (value == nullptr) return missing_field(key);
  if (!value->is_boolean()) return wrong_type(key, "a boolean");
  return value->get<bool>();
}

Read<std::optional<std::string>> optional_string(const Json& object, const std::string& key) {
  const Json* value = member(object, key);
  // Absent and null are both a success holding nothing; a failure is kept for a value of the wrong
  // type, such as 5.
  if (value == nullptr || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return wrong_type(key, "a string");
  return value->get<std::string>();
}

Read<std::optional<bool>> optional_bool(const Json& object, const std::string& key) {
  const Json* value = member(object, key);
  if (value == nullptr || value->is_null()) return std::optional<bool>();
  if (!value->is_boolean()) return wrong_type(key, "a boolean");
  return value->get<bool>();
}

Read<std::uint64_t> count(const Json& value, const std::string& key) {
  // The parser keeps integers written without a minus sign as unsigned, negatives as signed,
  // and integers beyond 64 bits as floats; only the first kind is a count.
  if (!value.is_number_unsigned()) return wrong_type(key, "a non-negative 64-bit integer");
  return value.get<std::uint64_t>();
}

std::optional<std::string> string_if_present(const Json& object, const std::string& key) {
  const Json* value = member(object, key);
  // Unlike optional_string, a wrong type is not reported, so the caller cannot tell it from an
  // absent key.
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

}  // namespace loomi::model_api::detail

#pragma once

// The name of an argument's type as the command contract writes it: "string", "boolean",
// "u32", "u64", "i32", "number", "json", a record's own name, "list<T>", and a trailing "?" for
// an optional argument. Records give their name as `Decoder<Record>::contract_name`.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "loomi/json/decode.hpp"

namespace loomi::app {

template <class T>
struct ArgumentType {
  static std::string name() { return std::string(json::Decoder<T>::contract_name); }
};
template <>
struct ArgumentType<std::string> {
  static std::string name() { return "string"; }
};
template <>
struct ArgumentType<bool> {
  static std::string name() { return "boolean"; }
};
template <>
struct ArgumentType<std::uint32_t> {
  static std::string name() { return "u32"; }
};
template <>
struct ArgumentType<std::uint64_t> {
  static std::string name() { return "u64"; }
};
template <>
struct ArgumentType<std::int32_t> {
  static std::string name() { return "i32"; }
};
template <>
struct ArgumentType<double> {
  static std::string name() { return "number"; }
};
template <>
struct ArgumentType<Json> {
  static std::string name() { return "json"; }
};
template <class T>
struct ArgumentType<std::optional<T>> {
  static std::string name() { return ArgumentType<T>::name() + "?"; }
};
template <class T>
struct ArgumentType<std::vector<T>> {
  static std::string name() { return "list<" + ArgumentType<T>::name() + ">"; }
};

}  // namespace loomi::app

/*
 * Answers lookups of variables from the process, from values taken out of it at start, or from a
 * fixed table. Each source supplies only the raw bytes; the shared text lookup adds the UTF-8
 * check on top, so a badly encoded value looks the same as an unset one there.
 */
#include "platform/environment.hpp"

#include <cstdlib>

namespace loomi::platform {

std::optional<std::string> Environment::text(std::string_view name) const {
  auto value = raw(name);
  if (!value || !is_valid_utf8(*value)) return std::nullopt;
  return value;
}

std::optional<std::string> ProcessEnvironment::raw(std::string_view name) const {
  // getenv needs a terminated string, which a string_view does not promise.
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

ProcessEnvironmentTakingOut::ProcessEnvironmentTakingOut(std::span<const std::string_view> taken_out) {
  const ProcessEnvironment process;
  for (const std::string_view name : taken_out) {
    // The value must be copied before the variable is removed, or nothing would be left to keep.
    taken_out_.insert_or_assign(std::string(name), process.raw(name));
    ::unsetenv(std::string(name).c_str());
  }
}

std::optional<std::string> ProcessEnvironmentTakingOut::raw(std::string_view name) const {
  // A name in the table is settled here even when its value is nothing; only other names reach the
  // process.
  if (const auto it = taken_out_.find(name); it != taken_out_.end()) return it->second;
  return ProcessEnvironment().raw(name);
}

std::optional<std::string> MapEnvironment::raw(std::string_view name) const {
  const auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 0;
    std::uint32_t point = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      point = lead & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is invalid, and the loop below may not read past
    // it.
    if (i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
      point = (point << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // The table is indexed by sequence length: C0 80 decodes to 0, below the 0x80 that two bytes
    // must reach, and is rejected.
    if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace loomi::platform

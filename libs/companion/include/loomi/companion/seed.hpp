#pragma once

#include <cstdint>
#include <string_view>

namespace loomi::companion {

// The generator's starting state for a user: the first four bytes, little-endian, of the
// SHA-256 of the id's UTF-8 bytes followed by a fixed salt.
std::uint32_t seed_from_user_id(std::string_view user_id);

}  // namespace loomi::companion

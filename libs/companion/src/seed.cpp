#include "loomi/companion/seed.hpp"

#include <openssl/evp.h>

#include <array>
#include <cstdlib>
#include <string>

namespace loomi::companion {

namespace {
// Part of every seed: changing it would give every user a different creature.
constexpr std::string_view seed_salt = "mentor-7359-862";
}  // namespace

std::uint32_t seed_from_user_id(std::string_view user_id) {
  std::string input(user_id);
  input += seed_salt;
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // SHA-256 of a short buffer in memory only fails when the library itself is broken.
  if (EVP_Digest(input.data(), input.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length != 32) {
    std::abort();
  }
  return static_cast<std::uint32_t>(digest[0]) | (static_cast<std::uint32_t>(digest[1]) << 8U) |
         (static_cast<std::uint32_t>(digest[2]) << 16U) | (static_cast<std::uint32_t>(digest[3]) << 24U);
}

}  // namespace loomi::companion

#include "loomi/companion/mulberry32.hpp"

#include <cmath>

namespace loomi::companion {

std::uint32_t Mulberry32::next_u32() {
  // std::uint32_t is not promoted to int here, so every product and sum wraps modulo 2^32.
  state_ += 0x6D2B79F5U;
  std::uint32_t t = state_;
  t = (t ^ (t >> 15U)) * (t | 1U);
  t ^= t + (t ^ (t >> 7U)) * (t | 61U);
  return t ^ (t >> 14U);
}

double Mulberry32::next() {
  // Exact: a 32-bit integer fits a double's mantissa and the scale is a power of two.
  return std::ldexp(static_cast<double>(next_u32()), -32);
}

}  // namespace loomi::companion

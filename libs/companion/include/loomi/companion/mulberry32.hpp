#pragma once

// Mulberry32, the small published 32-bit generator. Every implementation that starts from the
// same state must produce the same numbers, so the arithmetic is exactly 32-bit and wrapping.

#include <cstdint>

namespace loomi::companion {

class Mulberry32 {
 public:
  explicit Mulberry32(std::uint32_t state) : state_(state) {}

  // The next 32-bit output.
  std::uint32_t next_u32();
  // The next output scaled into [0, 1); the only draw the rolls use.
  double next();

 private:
  std::uint32_t state_;
};

}  // namespace loomi::companion

#pragma once

// A random source whose sequence is fixed by its seed on every machine and standard library:
// the generated history is cached under its seed, so the same seed must give the same file.
// (The standard distributions are free to differ between libraries; the engine is not.)

#include <cstdint>
#include <random>
#include <span>

namespace loomi::bench {

class SeededRandom {
 public:
  explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}

  // In [low, high], both included.
  std::int64_t between(std::int64_t low, std::int64_t high) {
    return low + static_cast<std::int64_t>(engine_() % static_cast<std::uint64_t>(high - low + 1));
  }

  bool chance(double probability) {
    return static_cast<double>(engine_() >> 11) * 0x1.0p-53 < probability;
  }

  template <class T>
  const T& pick(std::span<const T> items) {
    return items[static_cast<std::size_t>(between(0, static_cast<std::int64_t>(items.size()) - 1))];
  }

 private:
  std::mt19937_64 engine_;
};

// One independent seed per item of a generated set, so that any item can be made on its own.
inline std::uint64_t seed_of_item(std::uint64_t seed, std::uint64_t item) {
  // SplitMix64's finaliser: neighbouring items get unrelated seeds.
  std::uint64_t mixed = seed + 0x9e3779b97f4a7c15ULL * (item + 1);
  mixed = (mixed ^ (mixed >> 30)) * 0xbf58476d1ce4e5b9ULL;
  mixed = (mixed ^ (mixed >> 27)) * 0x94d049bb133111ebULL;
  return mixed ^ (mixed >> 31);
}

}  // namespace loomi::bench

/*
 * Turns draws from one generator into a companion's rarity, looks and stats. Each draw advances
 * that generator, so adding or reordering one shifts the numbers later traits receive. Rarity
 * comes first because it decides the hat draw and the stat base.
 */
#include "loomi/companion/bones.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace loomi::companion {

namespace {

constexpr int stat_count = 5;

// ⌊u × n⌋ for a draw u in [0, 1): an index below n.
int pick_index(Mulberry32& generator, int n) {
  return static_cast<int>(std::floor(generator.next() * n));
}

Rarity roll_rarity(Mulberry32& generator) {
  double remaining = generator.next() * 100.0;
  // Takes each weight off the draw until it falls below zero; a draw exactly on a boundary goes to
  // the next rarity.
  for (std::size_t index = 0; index < rarity_count; ++index) {
    const auto rarity = static_cast<Rarity>(index);
    remaining -= rarity_weight(rarity);
    if (remaining < 0.0) return rarity;
  }
  return Rarity::common;
}

std::uint8_t stat_value(double x) {
  // Clamping comes first, since converting an out-of-range double to an integer is undefined.
  return static_cast<std::uint8_t>(std::floor(std::clamp(x, 0.0, 255.0)));
}

}  // namespace

CompanionStats CompanionStats::roll(Rarity rarity, Mulberry32& generator) {
  const double base = rarity_stat_base(rarity);
  const int peak = pick_index(generator, stat_count);
  int dump = pick_index(generator, stat_count);
  // A clash moves the dump to the next stat, wrapping from 4 to 0, without spending another draw.
  if (dump == peak) dump = (dump + 1) % stat_count;

  std::array<std::uint8_t, stat_count> values{};
  for (int index = 0; index < stat_count; ++index) {
    const double u = generator.next();
    std::uint8_t value = 0;
    if (index == peak) {
      value = std::min<std::uint8_t>(100, stat_value(u * 30.0 + (base + 50.0)));
    } else if (index == dump) {
      const double x = u * 15.0 + (base - 10.0);
      // A low base can make x negative: base 5 with u 0 gives -5, stored as 1.
      value = x < 1.0 ? 1 : stat_value(x);
    } else {
      value = stat_value(u * 40.0 + base);
    }
    values[static_cast<std::size_t>(index)] = value;
  }
  return {values[0], values[1], values[2], values[3], values[4]};
}

CompanionBones CompanionBones::roll(Mulberry32& generator) {
  CompanionBones bones;
  bones.rarity = roll_rarity(generator);
  bones.species = static_cast<Species>(pick_index(generator, static_cast<int>(species_count)));
  bones.eye = static_cast<Eye>(pick_index(generator, static_cast<int>(eye_count)));
  // A common companion never wears a hat and does not spend a draw on one.
  if (bones.rarity != Rarity::common) {
    bones.hat = static_cast<Hat>(pick_index(generator, static_cast<int>(hat_count)));
  }
  bones.shiny = generator.next() < 0.01;
  bones.stats = CompanionStats::roll(bones.rarity, generator);
  return bones;
}

}  // namespace loomi::companion

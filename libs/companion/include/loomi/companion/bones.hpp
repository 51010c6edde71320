#pragma once

// The bones: everything visible about a companion, rolled afresh from the generator every time
// and never stored.

#include <cstdint>

#include "loomi/companion/mulberry32.hpp"
#include "loomi/companion/traits.hpp"

namespace loomi::companion {

struct CompanionStats {
  std::uint8_t debugging = 0;
  std::uint8_t patience = 0;
  std::uint8_t chaos = 0;
  std::uint8_t wisdom = 0;
  std::uint8_t snark = 0;

  // Seven draws: the peak stat, the dump stat (never the peak), then the five values in the
  // order of the fields above.
  static CompanionStats roll(Rarity rarity, Mulberry32& generator);

  bool operator==(const CompanionStats&) const = default;
};

struct CompanionBones {
  bool shiny = false;
  Rarity rarity = Rarity::common;
  Eye eye = Eye::dot;
  Hat hat = Hat::none;
  Species species = Species::duck;
  CompanionStats stats;

  // Draws rarity, species, eye, the hat (not for a common companion), shiny, then the stats,
  // all from the one generator.
  static CompanionBones roll(Mulberry32& generator);

  bool operator==(const CompanionBones&) const = default;
};

}  // namespace loomi::companion

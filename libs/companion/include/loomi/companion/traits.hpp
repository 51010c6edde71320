#pragma once

// The closed sets a companion is rolled from. The enumerators' order is the index the rolls
// draw, so it must not change.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace loomi::companion {

enum class Species : std::uint8_t {
  duck, goose, blob, cat, dragon, octopus, owl, penguin, turtle,
  snail, ghost, axolotl, capybara, cactus, robot, rabbit, mushroom, chonk,
};
inline constexpr std::size_t species_count = 18;

enum class Rarity : std::uint8_t { common, uncommon, rare, epic, legendary };
inline constexpr std::size_t rarity_count = 5;

enum class Eye : std::uint8_t { dot, star, cross, target, at, degree };
inline constexpr std::size_t eye_count = 6;

enum class Hat : std::uint8_t { none, crown, tophat, propeller, halo, wizard, beanie, tiny_duck };
inline constexpr std::size_t hat_count = 8;

// Lower-case name, used in results and as the name of a companion without a soul.
std::string_view species_name(Species species);
std::string_view rarity_name(Rarity rarity);
// Chance out of 100 of rolling this rarity.
int rarity_weight(Rarity rarity);
// The value the stats of this rarity are built on.
int rarity_stat_base(Rarity rarity);
// The single glyph drawn as the eye, as UTF-8.
std::string_view eye_glyph(Eye eye);
// Capitalised as reported: "None", "Crown", ..., "TinyDuck".
std::string_view hat_name(Hat hat);

}  // namespace loomi::companion

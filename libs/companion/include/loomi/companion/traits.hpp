#pragma once

// The closed sets a companion is rolled from. The enumerators' order is the index the rolls
// draw, so it must not change.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace loomi::companion {

enum class Species : std::uint8_t {
  Duck, Goose, Blob, Cat, Dragon, Octopus, Owl, Penguin, Turtle,
  Snail, Ghost, Axolotl, Capybara, Cactus, Robot, Rabbit, Mushroom, Chonk,
};
inline constexpr std::size_t species_count = 18;

enum class Rarity : std::uint8_t { Common, Uncommon, Rare, Epic, Legendary };
inline constexpr std::size_t rarity_count = 5;

enum class Eye : std::uint8_t { Dot, Star, Cross, Target, At, Degree };
inline constexpr std::size_t eye_count = 6;

enum class Hat : std::uint8_t { None, Crown, Tophat, Propeller, Halo, Wizard, Beanie, TinyDuck };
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

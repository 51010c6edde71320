/*
 * Fixed tables hold the text for species, rarities, eyes and hats, plus the numbers tied to each
 * rarity. The accessors use the enum value as an array index, so rows must stay in enumerator
 * order. A value outside the table makes at() throw std::out_of_range.
 */
#include "loomi/companion/traits.hpp"

#include <array>

namespace loomi::companion {

namespace {

// Too many names for species_count fail to compile, but too few leave empty names at the end.
constexpr std::array<std::string_view, species_count> species_names = {
    "duck",  "goose", "blob",    "cat",      "dragon", "octopus", "owl",    "penguin",  "turtle",
    "snail", "ghost", "axolotl", "capybara", "cactus", "robot",   "rabbit", "mushroom", "chonk",
};

struct RarityRow {
  std::string_view name;
  int weight;
  int stat_base;
};

// The weights add up to 100 (60 + 25 + 10 + 4 + 1); changing one alone shifts every rarity's
// share.
constexpr std::array<RarityRow, rarity_count> rarities = {{
    {"common", 60, 5},
    {"uncommon", 25, 15},
    {"rare", 10, 25},
    {"epic", 4, 35},
    {"legendary", 1, 50},
}};

// Middle dot, four-pointed star, multiplication sign, fisheye, at sign, degree sign.
constexpr std::array<std::string_view, eye_count> eye_glyphs = {
    "\u00B7", "\u2726", "\u00D7", "\u25C9", "@", "\u00B0",
};

// "None" is an ordinary row, so hat_name returns that text, not an empty view.
constexpr std::array<std::string_view, hat_count> hat_names = {
    "None", "Crown", "Tophat", "Propeller", "Halo", "Wizard", "Beanie", "TinyDuck",
};

}  // namespace

std::string_view species_name(Species species) { return species_names.at(static_cast<std::size_t>(species)); }
std::string_view rarity_name(Rarity rarity) { return rarities.at(static_cast<std::size_t>(rarity)).name; }
int rarity_weight(Rarity rarity) { return rarities.at(static_cast<std::size_t>(rarity)).weight; }
int rarity_stat_base(Rarity rarity) { return rarities.at(static_cast<std::size_t>(rarity)).stat_base; }
std::string_view eye_glyph(Eye eye) { return eye_glyphs.at(static_cast<std::size_t>(eye)); }
std::string_view hat_name(Hat hat) { return hat_names.at(static_cast<std::size_t>(hat)); }

}  // namespace loomi::companion

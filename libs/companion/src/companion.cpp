/*
 * Joins a companion's rolled bones with its optional soul and picks the name to show.
 */
#include "loomi/companion/companion.hpp"

#include "loomi/companion/seed.hpp"

namespace loomi::companion {

std::string Companion::display_name() const {
  if (soul) return soul->name;
  return std::string(species_name(bones.species));
}

Companion get_companion(std::string_view user_id, const std::filesystem::path& directory) {
  // Seeded afresh on each call, so one id repeats its bones.
  Mulberry32 generator(seed_from_user_id(user_id));
  return Companion{load_companion_soul(directory), CompanionBones::roll(generator)};
}

}  // namespace loomi::companion

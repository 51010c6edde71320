#pragma once

// A companion: the bones rolled from the user's id, and the soul read from the soul file
// "companion.json" when there is a good one.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "loomi/companion/bones.hpp"
#include "loomi/companion/rfc3339.hpp"

namespace loomi::companion {

struct CompanionSoul {
  std::string name;
  std::string personality;
  OffsetDateTime hatched_at;

  bool operator==(const CompanionSoul&) const = default;
};

struct Companion {
  std::optional<CompanionSoul> soul;
  CompanionBones bones;

  // The soul's name, or the species name for a companion without a soul.
  std::string display_name() const;
};

// The soul from the text of a soul file: an object with string "name", "personality" and
// "hatched_at" (an RFC 3339 date-time); other keys are ignored. Anything else: no soul.
std::optional<CompanionSoul> parse_companion_soul(std::string_view json_text);

// Reads "companion.json" in `directory`. Every failure, from a missing file to a bad date,
// means no soul and is deliberately not reported: a companion without a soul is normal.
std::optional<CompanionSoul> load_companion_soul(const std::filesystem::path& directory);

// The soul never influences the bones: they come from the user id alone.
Companion get_companion(std::string_view user_id, const std::filesystem::path& directory);

}  // namespace loomi::companion

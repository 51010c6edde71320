#pragma once

// The companion as text art: per species three frames of five lines, each line twelve
// characters wide once its eye tokens "{E}" are replaced by the one-character eye glyph.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "loomi/companion/companion.hpp"

namespace loomi::companion {

inline constexpr std::size_t frames_per_species = 3;
inline constexpr std::size_t lines_per_frame = 5;
inline constexpr std::string_view eye_token = "{E}";

using SpriteFrame = std::array<std::string_view, lines_per_frame>;
using SpeciesFrames = std::array<SpriteFrame, frames_per_species>;

// The art of one species, eye tokens not yet replaced.
const SpeciesFrames& sprite_frames(Species species);

// The twelve-character line a hat draws as line 0; empty for `Hat::none`.
std::string_view hat_line(Hat hat);

// Which of the three frames an animation tick shows: mostly the resting frame, with a blink and
// two fidgets in each cycle of fifteen ticks.
std::size_t frame_for_tick(std::uint64_t tick);

// Lines joined with "\n", no trailing line feed. Four lines when the species never uses its top
// line and nothing (no hat) is drawn there; five otherwise.
std::string render(const Companion& companion, std::uint64_t tick);

}  // namespace loomi::companion

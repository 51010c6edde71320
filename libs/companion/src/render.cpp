#include "loomi/companion/render.hpp"

#include <vector>

namespace loomi::companion {

namespace {

constexpr std::array<std::size_t, 15> frame_sequence = {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 2, 0, 0, 0};

constexpr std::array<std::string_view, hat_count> hat_lines = {
    "",
    "   \\^^^/    ",
    "   [___]    ",
    "    -+-     ",
    "   (   )    ",
    "    /^\\     ",
    "   (___)    ",
    "    ,>      ",
};

bool is_blank(std::string_view line) {
  return line.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos;
}

std::string with_eyes(std::string_view line, std::string_view eye) {
  std::string out;
  for (std::size_t at = 0;;) {
    const std::size_t token = line.find(eye_token, at);
    if (token == std::string_view::npos) {
      out += line.substr(at);
      return out;
    }
    out += line.substr(at, token - at);
    out += eye;
    at = token + eye_token.size();
  }
}

}  // namespace

std::string_view hat_line(Hat hat) { return hat_lines.at(static_cast<std::size_t>(hat)); }

std::size_t frame_for_tick(std::uint64_t tick) { return frame_sequence[tick % frame_sequence.size()]; }

std::string render(const Companion& companion, std::uint64_t tick) {
  const CompanionBones& bones = companion.bones;
  const SpeciesFrames& frames = sprite_frames(bones.species);
  const std::string_view eye = eye_glyph(bones.eye);

  std::vector<std::string> lines;
  for (const std::string_view line : frames[frame_for_tick(tick)]) lines.push_back(with_eyes(line, eye));

  // A hat only goes where the art leaves the top line empty.
  if (bones.hat != Hat::none && is_blank(lines.front())) lines.front() = std::string(hat_line(bones.hat));

  // Species that draw on their top line in some frame keep five lines in every frame, so the
  // creature does not jump up and down while it animates.
  bool species_uses_top_line = false;
  for (const SpriteFrame& frame : frames) species_uses_top_line |= !is_blank(frame.front());
  if (!species_uses_top_line && is_blank(lines.front())) lines.erase(lines.begin());

  std::string art;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (index > 0) art += '\n';
    art += lines[index];
  }
  return art;
}

}  // namespace loomi::companion

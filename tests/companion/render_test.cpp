// The text art: the sprite table itself, the frame sequence, eyes, hats and the top line.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "loomi/companion/render.hpp"

namespace loomi::companion {
namespace {

// The species whose third frame draws something on the top line, with what it draws.
const std::map<Species, std::string> top_line_art = {
    {Species::dragon, "   ~    ~   "},  {Species::octopus, "     o      "},
    {Species::penguin, "  .---.     "}, {Species::ghost, "    ~  ~    "},
    {Species::capybara, "    ~  ~    "}, {Species::cactus, " n        n "},
    {Species::robot, "     *      "},   {Species::mushroom, "   . o  .   "},
};

// Counts characters rather than bytes by skipping UTF-8 continuation bytes, those of the form
// 10xxxxxx. The acute accent is C2 B4: C2 counts, B4 does not, giving 1. Widths have to be
// measured this way because the art mixes ASCII with longer characters.
std::size_t code_points(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
  return count;
}

// The text after the last newline is added even when empty, so three newlines give four lines and
// a stray trailing newline shows up as an extra line.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

// An empty line counts as blank too.
bool blank(std::string_view line) { return line.find_first_not_of(' ') == std::string_view::npos; }

// Sets only the traits that affect the picture and leaves the rest, the soul included, at their
// defaults.
Companion make(Species species, Eye eye, Hat hat = Hat::none) {
  Companion companion;
  companion.bones.species = species;
  companion.bones.eye = eye;
  companion.bones.hat = hat;
  return companion;
}

// Casts 0 to count - 1, so the enumerators must be contiguous and start at zero.
template <class Enum>
std::vector<Enum> all(std::size_t count) {
  std::vector<Enum> values;
  for (std::size_t i = 0; i < count; ++i) values.push_back(static_cast<Enum>(i));
  return values;
}

TEST(SpriteTable, EveryLineIsTwelveCharactersOfAsciiAcuteOrOmega) {
  for (const Species species : all<Species>(species_count)) {
    SCOPED_TRACE(species_name(species));
    for (const SpriteFrame& frame : sprite_frames(species)) {
      for (const std::string_view line : frame) {
        SCOPED_TRACE(line);
        std::string filled(line);
        // The placeholder takes three characters in the table but is drawn as one, so it is
        // replaced by a single eye before the width is measured. The search can restart from the
        // beginning because the replacement contains no placeholder.
        for (std::size_t at; (at = filled.find("{E}")) != std::string::npos;) filled.replace(at, 3, "\u25C9");
        EXPECT_EQ(code_points(filled), 12U);
        std::string rest = filled;
        for (const char* allowed : {"\u25C9", "\u00B4", "\u03C9"}) {
          // Swaps the permitted non-ASCII characters for a plain letter; whatever else remains
          // must then be printable ASCII.
          for (std::size_t at; (at = rest.find(allowed)) != std::string::npos;) rest.replace(at, std::strlen(allowed), "x");
        }
        for (const char c : rest) EXPECT_TRUE(c >= ' ' && c <= '~') << "unexpected byte in art";
      }
    }
  }
}

TEST(SpriteTable, OnlyTheThirdFrameOfSomeSpeciesUsesTheTopLine) {
  for (const Species species : all<Species>(species_count)) {
    SCOPED_TRACE(species_name(species));
    const SpeciesFrames& frames = sprite_frames(species);
    // The first index is the frame and the second the line, so [2][0] is the top line of the third
    // frame.
    EXPECT_TRUE(blank(frames[0][0]));
    EXPECT_TRUE(blank(frames[1][0]));
    const auto art = top_line_art.find(species);
    if (art == top_line_art.end()) {
      EXPECT_TRUE(blank(frames[2][0]));
    } else {
      EXPECT_EQ(frames[2][0], art->second);
    }
  }
}

TEST(Render, EveryCombinationGivesTwelveCharacterLinesOfTheRightCount) {
  for (const Species species : all<Species>(species_count)) {
    for (const Eye eye : all<Eye>(eye_count)) {
      for (const Hat hat : all<Hat>(hat_count)) {
        // Fifteen ticks make one full cycle, so all three frames are drawn.
        for (std::uint64_t tick = 0; tick < 15; ++tick) {
          SCOPED_TRACE(std::string(species_name(species)) + " " + std::string(hat_name(hat)) +
                       " tick " + std::to_string(tick));
          const std::string art = render(make(species, eye, hat), tick);
          const auto lines = split_lines(art);
          // The expected height ignores the tick: a species that uses its top line in one frame
          // keeps a blank one in the others, so the picture does not change height as it moves.
          // Four lines remain only when neither the species nor a hat needs the top one.
          const bool five = top_line_art.contains(species) || hat != Hat::none;
          EXPECT_EQ(lines.size(), five ? 5U : 4U);
          for (const auto& line : lines) EXPECT_EQ(code_points(line), 12U) << line;
          EXPECT_EQ(art.find("{E}"), std::string::npos);
        }
      }
    }
  }
}

TEST(Render, TicksFollowTheFifteenStepSequence) {
  // Frame 1 at ticks 4 and 19; frame 2 at 8, 11, 23, 26; frame 0 everywhere else.
  const std::set<std::uint64_t> frame_one = {4, 19, 34};
  // Three cycles written out: 8 and 11, then the same plus 15 and plus 30.
  const std::set<std::uint64_t> frame_two = {8, 11, 23, 26, 38, 41};
  for (std::uint64_t tick = 0; tick < 45; ++tick) {
    const std::size_t expected = frame_one.contains(tick) ? 1 : frame_two.contains(tick) ? 2 : 0;
    EXPECT_EQ(frame_for_tick(tick), expected) << "tick " << tick;
  }
  // The added 15 × 10^12 is a whole number of cycles, so this tick falls on step 8 again, with a
  // count far beyond 32 bits.
  EXPECT_EQ(frame_for_tick(15ULL * 1'000'000'000'000ULL + 8), 2U);
}

// The art is the complete output, lines joined by newlines with none after the last.
struct RenderCase {
  const char* what;
  Companion companion;
  std::uint64_t tick;
  const char* art;
};

TEST(Render, KnownPictures) {
  // Frame 1 puts a ~ after the foot and frame 2 lengthens the stroke in the body. Both take the
  // place of a space, so the lines stay twelve characters wide.
  const char* duck_frame_0 = "    __      \n  <(@ )___  \n   (  ._>   \n    `--\u00B4    ";
  const char* duck_frame_1 = "    __      \n  <(@ )___  \n   (  ._>   \n    `--\u00B4~   ";
  const char* duck_frame_2 = "    __      \n  <(@ )___  \n   (  .__>  \n    `--\u00B4    ";
  const RenderCase cases[] = {
      {"common duck, top line dropped", make(Species::duck, Eye::at), 0, duck_frame_0},
      {"tick 4 blinks", make(Species::duck, Eye::at), 4, duck_frame_1},
      {"tick 8 fidgets", make(Species::duck, Eye::at), 8, duck_frame_2},
      {"tick 11 fidgets", make(Species::duck, Eye::at), 11, duck_frame_2},
      {"tick 19 is tick 4 again", make(Species::duck, Eye::at), 19, duck_frame_1},
      {"middle dot eye", make(Species::duck, Eye::dot), 0,
       "    __      \n  <(\u00B7 )___  \n   (  ._>   \n    `--\u00B4    "},
      {"crowned duck keeps five lines", make(Species::duck, Eye::at, Hat::crown), 0,
       "   \\^^^/    \n    __      \n  <(@ )___  \n   (  ._>   \n    `--\u00B4    "},
      {"cat, two star eyes and an omega", make(Species::cat, Eye::star), 4,
       "   /\\_/\\    \n  ( \u2726   \u2726)  \n  (  \u03C9  )   \n  (\")_(\")~  "},
      {"hatless dragon keeps its blank top line", make(Species::dragon, Eye::degree), 0,
       "            \n  /^\\  /^\\  \n <  \u00B0  \u00B0  > \n (   ~~   ) \n  `-vvvv-\u00B4  "},
      {"dragon's smoke wins over its hat", make(Species::dragon, Eye::degree, Hat::wizard), 8,
       "   ~    ~   \n  /^\\  /^\\  \n <  \u00B0  \u00B0  > \n (   ~~   ) \n  `-vvvv-\u00B4  "},
      {"dragon wears its hat between puffs", make(Species::dragon, Eye::degree, Hat::wizard), 0,
       "    /^\\     \n  /^\\  /^\\  \n <  \u00B0  \u00B0  > \n (   ~~   ) \n  `-vvvv-\u00B4  "},
      {"robot's spark wins over its hat", make(Species::robot, Eye::cross, Hat::beanie), 8,
       "     *      \n   .[||].   \n  [ \u00D7  \u00D7 ]  \n  [ ==== ]  \n  `------\u00B4  "},
      {"owl's frame 2 winks with one eye", make(Species::owl, Eye::target, Hat::tiny_duck), 11,
       "    ,>      \n   /\\  /\\   \n  ((\u25C9)(-))  \n  (  ><  )  \n   `----\u00B4   "},
  };
  for (const auto& [what, companion, tick, art] : cases) {
    EXPECT_EQ(render(companion, tick), art) << what;
  }
}

TEST(Render, AHatNeverOverwritesArtOnTheTopLine) {
  for (const auto& [species, art] : top_line_art) {
    for (const Hat hat : all<Hat>(hat_count)) {
      SCOPED_TRACE(std::string(species_name(species)) + " " + std::string(hat_name(hat)));
      // Tick 8 shows the third frame, the one with art on the top line, so the hat must give way
      // whichever it is.
      EXPECT_EQ(split_lines(render(make(species, Eye::dot, hat), 8)).front(), art);
      // The same creature at rest has room for the hat.
      const std::string rest_top = split_lines(render(make(species, Eye::dot, hat), 0)).front();
      // hat_line is empty for no hat, while the rendered line is still twelve spaces, hence the
      // separate case.
      EXPECT_EQ(rest_top, hat == Hat::none ? std::string(12, ' ') : std::string(hat_line(hat)));
    }
  }
}

TEST(Render, HatLinesAreTheirDrawings) {
  // No hat is an empty string, not a blank line; the real hats are twelve characters wide so they
  // can replace the top line as they are.
  const std::pair<Hat, const char*> drawings[] = {
      {Hat::none, ""},
      {Hat::crown, "   \\^^^/    "},
      {Hat::tophat, "   [___]    "},
      {Hat::propeller, "    -+-     "},
      {Hat::halo, "   (   )    "},
      {Hat::wizard, "    /^\\     "},
      {Hat::beanie, "   (___)    "},
      {Hat::tiny_duck, "    ,>      "},
  };
  for (const auto& [hat, drawing] : drawings) EXPECT_EQ(hat_line(hat), drawing) << hat_name(hat);
}

TEST(DisplayName, IsTheSoulsNameOrElseTheSpecies) {
  Companion companion = make(Species::capybara, Eye::dot);
  EXPECT_EQ(companion.display_name(), "capybara");
  // Once a soul is present its name replaces the species name, and non-ASCII letters come through
  // unchanged.
  companion.soul = CompanionSoul{"Sir Pöttering", "calm", {}};
  EXPECT_EQ(companion.display_name(), "Sir Pöttering");
}

}  // namespace
}  // namespace loomi::companion

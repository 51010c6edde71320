// The companion window's page carries its own copy of the sprites (lines 1 to 4 of each frame);
// it must match the generator's table, or the window would draw a different creature.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "loomi/companion/render.hpp"
#include "loomi/companion/traits.hpp"

namespace loomi::companion {
namespace {

TEST(PageSprites, MatchTheGeneratorTable) {
  std::ifstream file(LOOMI_PAGE_SPRITES);
  ASSERT_TRUE(file) << LOOMI_PAGE_SPRITES;
  const auto page = nlohmann::json::parse(file, nullptr, false);
  ASSERT_TRUE(page.is_object());
  EXPECT_EQ(page.size(), species_count);
  for (std::size_t index = 0; index < species_count; ++index) {
    const auto species = static_cast<Species>(index);
    const std::string name(species_name(species));
    ASSERT_TRUE(page.contains(name)) << name;
    const auto& frames = sprite_frames(species);
    ASSERT_EQ(page[name].size(), frames.size()) << name;
    for (std::size_t frame = 0; frame < frames.size(); ++frame) {
      ASSERT_EQ(page[name][frame].size(), 4U) << name;
      for (std::size_t line = 1; line < lines_per_frame; ++line) {
        EXPECT_EQ(page[name][frame][line - 1].get<std::string>(), frames[frame][line])
            << name << " frame " << frame << " line " << line;
      }
    }
  }
}

}  // namespace
}  // namespace loomi::companion

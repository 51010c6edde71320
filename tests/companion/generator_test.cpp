// The seed, the generator and the rolls, pinned to known values. Every number in the tables
// below was computed by fixture_source.py (beside this file), a separate implementation in
// Python; its output is pasted here unchanged. Rerun it to check or extend the tables.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "loomi/companion/bones.hpp"
#include "loomi/companion/seed.hpp"

namespace loomi::companion {
namespace {

struct GeneratorCase {
  std::uint32_t seed;
  std::array<std::uint32_t, 5> outputs;
};

// From fixture_source.py: seed -> first five raw 32-bit outputs.
constexpr GeneratorCase generator_cases[] = {
    {0x00000000U, {0x4434B462U, 0x00159C37U, 0x39285B08U, 0x256D8104U, 0x77A2CBD4U}},
    {0x00000001U, {0xA087EAF3U, 0x00B349C9U, 0x8706C4EBU, 0xFB2627FDU, 0xF7E79D2BU}},
    {0x6D2B79F5U, {0x00159C37U, 0x39285B08U, 0x256D8104U, 0x77A2CBD4U, 0x8B885631U}},
    {0xFFFFFFFFU, {0xE57BF3D3U, 0x3081A5A4U, 0xB7350390U, 0xF1ADE904U, 0xD8616A2FU}},
    {0x075BCD15U, {0x41FE92FEU, 0xF8848567U, 0xC90B41BAU, 0x34C733B0U, 0x4D961E85U}},
};

struct StatsCase {
  Rarity rarity;
  std::array<int, 5> stats;
};

// From fixture_source.py: stats rolled for each rarity from a generator started at seed 2024
// (peak snark, dump wisdom), so each rarity's stat base and the peak's cap at 100 show.
constexpr StatsCase stats_cases[] = {
    {Rarity::common, {31, 32, 25, 4, 65}},
    {Rarity::uncommon, {41, 42, 35, 14, 75}},
    {Rarity::rare, {51, 52, 45, 24, 85}},
    {Rarity::epic, {61, 62, 55, 34, 95}},
    {Rarity::legendary, {76, 77, 70, 49, 100}},
};

struct BonesCase {
  const char* user_id;
  std::uint32_t seed;
  Rarity rarity;
  Species species;
  Eye eye;
  Hat hat;
  bool shiny;
  std::array<int, 5> stats;
};

// From fixture_source.py: user id, seed, rarity, species, eye, hat, shiny, stats. The ids with a
// number were searched for by the script to reach rare paths: a shiny common and a shiny
// uncommon companion, a legendary and an epic one, the dump wrap-around, a hatless rare one.
constexpr BonesCase bones_cases[] = {
    {"alice", 0x4678F217U, Rarity::common, Species::axolotl, Eye::cross, Hat::none, false, {65, 1, 8, 12, 37}},
    {"bob", 0xF9D9EB0AU, Rarity::common, Species::blob, Eye::degree, Hat::none, false, {3, 31, 6, 6, 80}},
    {"", 0xBEC1C043U, Rarity::common, Species::goose, Eye::star, Hat::none, false, {2, 37, 16, 57, 12}},
    {"anonymous", 0x467C783EU, Rarity::uncommon, Species::capybara, Eye::degree, Hat::tophat, false, {30, 15, 49, 77, 14}},
    {"Jos\xc3\xa9", 0xCD368954U, Rarity::rare, Species::robot, Eye::degree, Hat::beanie, false, {64, 87, 27, 49, 47}},
    {"carol", 0x3C7FD2DDU, Rarity::common, Species::duck, Eye::at, Hat::none, false, {7, 81, 9, 29, 17}},
    {"dave", 0x2D89672BU, Rarity::rare, Species::owl, Eye::dot, Hat::propeller, false, {18, 100, 39, 49, 28}},
    {"shiny-common-220", 0xD4F01F42U, Rarity::common, Species::dragon, Eye::star, Hat::none, true, {1, 33, 72, 13, 19}},
    {"shiny-rare-174", 0x538B0067U, Rarity::uncommon, Species::owl, Eye::at, Hat::tiny_duck, true, {39, 29, 70, 39, 18}},
    {"legend-66", 0x27590D34U, Rarity::legendary, Species::octopus, Eye::dot, Hat::tophat, false, {80, 100, 53, 65, 85}},
    {"epic-65", 0xB7B32ADFU, Rarity::epic, Species::goose, Eye::target, Hat::tophat, false, {48, 59, 26, 100, 59}},
    {"wrap-116", 0x49168811U, Rarity::common, Species::cat, Eye::star, Hat::none, false, {1, 25, 23, 27, 84}},
    {"bare-1", 0x0E1E0608U, Rarity::rare, Species::ghost, Eye::dot, Hat::none, false, {63, 51, 23, 83, 31}},
};

std::array<int, 5> as_array(const CompanionStats& stats) {
  return {stats.debugging, stats.patience, stats.chaos, stats.wisdom, stats.snark};
}

CompanionBones roll_for(std::string_view user_id) {
  Mulberry32 generator(seed_from_user_id(user_id));
  return CompanionBones::roll(generator);
}

TEST(Mulberry32, MatchesTheReferenceSequence) {
  for (const auto& [seed, outputs] : generator_cases) {
    SCOPED_TRACE(seed);
    Mulberry32 raw(seed);
    Mulberry32 scaled(seed);
    for (const std::uint32_t expected : outputs) {
      EXPECT_EQ(raw.next_u32(), expected);
      // The draw is the output over 2^32, exactly: no rounding, always below 1.
      EXPECT_EQ(scaled.next(), static_cast<double>(expected) / 4294967296.0);
    }
  }
}

TEST(Seed, IsTheSaltedDigestsFirstFourBytesLittleEndian) {
  for (const auto& row : bones_cases) {
    SCOPED_TRACE(row.user_id);
    EXPECT_EQ(seed_from_user_id(row.user_id), row.seed);
  }
}

TEST(Bones, RollsMatchTheReferenceForKnownUsers) {
  for (const auto& row : bones_cases) {
    SCOPED_TRACE(row.user_id);
    const CompanionBones bones = roll_for(row.user_id);
    EXPECT_EQ(bones.rarity, row.rarity);
    EXPECT_EQ(bones.species, row.species);
    EXPECT_EQ(bones.eye, row.eye);
    EXPECT_EQ(bones.hat, row.hat);
    EXPECT_EQ(bones.shiny, row.shiny);
    EXPECT_EQ(as_array(bones.stats), row.stats);
    // Nothing but the id goes into a roll: a second roll is the same creature.
    EXPECT_EQ(roll_for(row.user_id), bones);
  }
}

TEST(Bones, ARollUsesElevenDrawsWhenCommonAndTwelveOtherwise) {
  for (const auto& row : bones_cases) {
    SCOPED_TRACE(row.user_id);
    Mulberry32 rolled(row.seed);
    CompanionBones::roll(rolled);
    Mulberry32 counted(row.seed);
    const int draws = row.rarity == Rarity::common ? 11 : 12;
    for (int i = 0; i < draws; ++i) counted.next_u32();
    EXPECT_EQ(rolled.next_u32(), counted.next_u32());
  }
}

TEST(Bones, ACommonCompanionSkipsTheHatDraw) {
  // "shiny-common-220" draws 0.0920 (common), 0.269, 0.270, then 0.00769 and 0.543: shiny only
  // if the fourth draw decides it. "shiny-rare-174" draws 0.809 (uncommon), 0.375, 0.675, 0.921
  // (the hat), then 0.00768: shiny only if the fifth does. (Draws from fixture_source.py.)
  const CompanionBones common = roll_for("shiny-common-220");
  EXPECT_EQ(common.rarity, Rarity::common);
  EXPECT_EQ(common.hat, Hat::none);
  EXPECT_TRUE(common.shiny);

  const CompanionBones uncommon = roll_for("shiny-rare-174");
  EXPECT_EQ(uncommon.rarity, Rarity::uncommon);
  EXPECT_EQ(uncommon.hat, Hat::tiny_duck);  // ⌊0.921 × 8⌋ = 7
  EXPECT_TRUE(uncommon.shiny);
}

TEST(Stats, DumpLandingOnPeakFourWrapsToDebugging) {
  // For "wrap-116" both the peak and the dump draw land on 4 (snark); the dump moves to 0.
  const CompanionStats stats = roll_for("wrap-116").stats;
  EXPECT_EQ(stats.snark, 84);    // the peak: 55–84 for a common companion
  EXPECT_EQ(stats.debugging, 1); // the dump: 1–9
  for (const int value : {stats.patience, stats.chaos, stats.wisdom}) {
    EXPECT_GE(value, 5);
    EXPECT_LE(value, 44);
  }
}

TEST(Stats, EachRarityBuildsOnItsOwnBase) {
  for (const auto& [rarity, expected] : stats_cases) {
    SCOPED_TRACE(rarity_name(rarity));
    Mulberry32 generator(2024);
    EXPECT_EQ(as_array(CompanionStats::roll(rarity, generator)), expected);
  }
}

}  // namespace
}  // namespace loomi::companion

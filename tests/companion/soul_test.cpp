// The soul file: strict date-times, every way a file can fail to be a soul, and the soul's
// independence from the bones.

#include <gtest/gtest.h>

#include <chrono>

#include "loomi/companion/companion.hpp"
#include "temp_dir.hpp"

namespace loomi::companion {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Tests reading of RFC 3339 texts, loading of companion.json, and the joining of a loaded soul to
// the bones rolled for a user id. The date tests run down tables, where a text either has to give
// a known UTC instant and offset or has to be refused. The loader tests write their files into
// temporary directories of their own, so no case can read what another left behind. The last test
// asks for one user id with different soul files and compares the bones that come back.
struct DateCase {
  const char* text;
  sys_time<nanoseconds> instant;
  minutes offset;
};

TEST(Rfc3339, ReadsDateTimesWithAnOffset) {
  // Instants are in UTC, so the offset is subtracted from the written time. 12:00 at +05:30
  // becomes 06:30, and 23:59:59.5 at -00:30 becomes 00:29:59.5 on the next day, which here is also
  // the next year.
  const DateCase cases[] = {
      {"2024-03-01T12:00:00Z", sys_days(2024y / March / 1) + 12h, 0min},
      {"2024-03-01T12:00:00+05:30", sys_days(2024y / March / 1) + 6h + 30min, 330min},
      {"2024-03-01T02:15:00-08:00", sys_days(2024y / March / 1) + 10h + 15min, -480min},
      {"2023-12-31T23:59:59.5-00:30", sys_days(2024y / January / 1) + 29min + 59s + 500ms, -30min},
      {"2024-02-29T00:00:00.123456789Z", sys_days(2024y / February / 29) + 123456789ns, 0min},
      // Digits past nanoseconds are dropped, not rounded.
      {"2000-02-29T00:00:00.0000000019Z", sys_days(2000y / February / 29) + 1ns, 0min},
      // RFC 3339 allows the letters in lower case.
      {"2024-03-01t12:00:00z", sys_days(2024y / March / 1) + 12h, 0min},
      // A leap second is the first second of the next minute.
      {"2016-12-31T23:59:60Z", sys_days(2017y / January / 1), 0min},
  };
  for (const auto& [text, instant, offset] : cases) {
    SCOPED_TRACE(text);
    const auto parsed = parse_rfc3339(text);
    // Has to stop the test here, because the next lines dereference the result.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->instant, instant);
    // Checked apart from the instant, which cannot show it: 12:00Z and 17:30+05:30 are the same
    // moment.
    EXPECT_EQ(parsed->offset, offset);
  }
}

// Covers texts of the wrong shape as well as well-shaped ones that name no real date or time, such
// as 29 February 2023.
TEST(Rfc3339, RejectsAnythingElse) {
  for (const char* text : {
           "",
           "2024-03-01",                 // a date alone
           "2024-03-01T12:00:00",        // no offset
           "2024-03-01T12:00Z",          // no seconds
           "2024-03-01 12:00:00Z",       // space instead of T
           "2024-03-01T12:00:00+0530",   // offset without colon
           "2024-03-01T12:00:00+05",     // offset without minutes
           "2024-03-01T12:00:00.Z",      // empty fraction
           "2024-03-01T12:00:00,5Z",     // comma fraction
           "2024-13-01T12:00:00Z",       // month 13
           "2024-00-10T12:00:00Z",       // month 0
           "2023-02-29T12:00:00Z",       // not a leap year
           "2024-04-31T12:00:00Z",       // April has 30 days
           "2024-03-00T12:00:00Z",       // day 0
           "2024-03-01T24:00:00Z",       // hour 24
           "2024-03-01T12:60:00Z",       // minute 60
           "2024-03-01T12:00:61Z",       // second 61
           "2024-03-01T12:00:00+24:00",  // offset hour 24
           "2024-03-01T12:00:00+05:60",  // offset minute 60
           "24-03-01T12:00:00Z",         // two-digit year
           "2024-3-01T12:00:00Z",        // one-digit month
           " 2024-03-01T12:00:00Z",      // leading space
           "2024-03-01T12:00:00Z ",      // trailing space
           "2024-03-01T12:00:00ZZ",      // trailing junk
           "+2024-03-01T12:00:00Z",      // signed year
           "1711972800",                 // a timestamp
       }) {
    // The quotes make a leading or trailing space visible in the failure message. An accepted text
    // does not end the loop, so the remaining ones are still tried.
    EXPECT_FALSE(parse_rfc3339(text).has_value()) << '"' << text << '"';
  }
}

TEST(SoulFile, AGoodFileGivesItsThreeValuesAndExtraKeysAreIgnored) {
  testing::TempDir dir;
  // The last two keys are not part of a soul. They must neither make the file invalid nor show up
  // in the result.
  dir.write("companion.json",
            R"({"name": "Pip", "personality": "dry wit", "hatched_at": "2024-03-01T12:00:00+01:00",
                "species": "dragon", "level": 7})");
  const auto soul = load_companion_soul(dir.path());
  ASSERT_TRUE(soul.has_value());
  EXPECT_EQ(soul->name, "Pip");
  EXPECT_EQ(soul->personality, "dry wit");
  // 12:00 at +01:00 is 11:00 UTC, and the offset of 60 minutes is kept beside it.
  EXPECT_EQ(soul->hatched_at.instant, sys_days(2024y / March / 1) + 11h);
  EXPECT_EQ(soul->hatched_at.offset, 60min);
}

TEST(SoulFile, EveryFailureMeansNoSoul) {
  // A soul is all or nothing: one missing or mistyped value discards the two good ones. The
  // truncated row holds all three values and lacks only the closing brace. The last row is an
  // ordinary literal because \xff would not be an escape inside a raw string.
  const std::pair<const char*, const char*> cases[] = {
      {"empty file", ""},
      {"not JSON", "name: Pip"},
      {"truncated JSON", R"({"name": "Pip", "personality": "x", "hatched_at": "2024-03-01T12:00:00Z")"},
      {"an array", R"([{"name": "Pip", "personality": "x", "hatched_at": "2024-03-01T12:00:00Z"}])"},
      {"a string", R"("Pip")"},
      {"name missing", R"({"personality": "x", "hatched_at": "2024-03-01T12:00:00Z"})"},
      {"personality missing", R"({"name": "Pip", "hatched_at": "2024-03-01T12:00:00Z"})"},
      {"hatched_at missing", R"({"name": "Pip", "personality": "x"})"},
      {"name null", R"({"name": null, "personality": "x", "hatched_at": "2024-03-01T12:00:00Z"})"},
      {"name a number", R"({"name": 7, "personality": "x", "hatched_at": "2024-03-01T12:00:00Z"})"},
      {"personality a list", R"({"name": "Pip", "personality": ["x"], "hatched_at": "2024-03-01T12:00:00Z"})"},
      {"hatched_at a number", R"({"name": "Pip", "personality": "x", "hatched_at": 1709294400})"},
      {"hatched_at a date alone", R"({"name": "Pip", "personality": "x", "hatched_at": "2024-03-01"})"},
      {"hatched_at without offset", R"({"name": "Pip", "personality": "x", "hatched_at": "2024-03-01T12:00:00"})"},
      {"invalid UTF-8", "{\"name\": \"P\xff\", \"personality\": \"x\", \"hatched_at\": \"2024-03-01T12:00:00Z\"}"},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    testing::TempDir dir;
    dir.write("companion.json", text);
    EXPECT_FALSE(load_companion_soul(dir.path()).has_value());
  }
}

// Reading problems are reported like a missing soul, as an empty result; an exception would fail
// the test too.
TEST(SoulFile, NoFileOrNoReadableFileMeansNoSoul) {
  testing::TempDir dir;
  EXPECT_FALSE(load_companion_soul(dir.path()).has_value()) << "no file";
  EXPECT_FALSE(load_companion_soul(dir.path() / "missing").has_value()) << "no directory";
  // The path now exists but holds no text, so a check for existence alone would not be enough.
  std::filesystem::create_directory(dir.path() / "companion.json");
  EXPECT_FALSE(load_companion_soul(dir.path()).has_value()) << "a directory in its place";
}

// Uses one user id with two different souls and with none, so any difference in the bones could
// only come from the soul file.
TEST(GetCompanion, TheSoulNamesTheCreatureButNeverChangesIt) {
  testing::TempDir with_soul;
  with_soul.write("companion.json", R"({"name": "Pip", "personality": "x", "hatched_at": "2024-03-01T12:00:00Z"})");
  testing::TempDir other_soul;
  other_soul.write("companion.json", R"({"name": "Zed", "personality": "y", "hatched_at": "1999-01-01T00:00:00Z"})");
  testing::TempDir no_soul;

  const Companion pip = get_companion("alice", with_soul.path());
  const Companion zed = get_companion("alice", other_soul.path());
  const Companion plain = get_companion("alice", no_soul.path());
  EXPECT_EQ(pip.display_name(), "Pip");
  EXPECT_EQ(zed.display_name(), "Zed");
  // Without a soul the display name falls back to the name of the species.
  EXPECT_EQ(plain.display_name(), "axolotl");  // alice's species, from fixture_source.py
  EXPECT_FALSE(plain.soul.has_value());
  // Both named companions are compared with the one that has no soul, which also proves them equal
  // to each other.
  EXPECT_EQ(pip.bones, plain.bones);
  EXPECT_EQ(zed.bones, plain.bones);
}

}  // namespace
}  // namespace loomi::companion

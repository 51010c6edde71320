// The engine's settings as the environment gives them at start.

#include <gtest/gtest.h>

#include "engine/engine.hpp"

namespace loomi::engine {
namespace {

// The expected value 8192 marks rejection, so each row that yields it is text the parser refuses
// as a whole. Accepted text is plain decimal digits with at most one leading plus, and nothing is
// trimmed: "100 " falls back although it starts with a number.
TEST(EngineSettings, MaxTokensParsing) {
  // The edge is the 32-bit range: 4294967295 is kept and 4294967296 falls back instead of wrapping
  // to 0. A written "0" stays 0 and is not taken for a missing value.
  const std::vector<std::pair<std::string, std::uint32_t>> cases = {
      {"+100", 100}, {"100", 100},  {"0", 0},          {"4294967295", 4294967295U},
      {"100 ", 8192}, {" 100", 8192}, {"-1", 8192},     {"4294967296", 8192},
      {"", 8192},     {"+", 8192},    {"1e3", 8192},    {"99999999999999999999999", 8192},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_max_tokens(text), expected) << text;
}

TEST(EngineSettings, FirstPresentVariableWins) {
  using Vars = std::map<std::string, std::string, std::less<>>;
  // With no variables set, a missing key shows up as an empty string, while the workspace path
  // stays an empty optional.
  const auto defaults = settings_from_environment(platform::MapEnvironment{});
  EXPECT_EQ(defaults.api_key, "");
  EXPECT_EQ(defaults.api_base, "https://api.anthropic.com");
  EXPECT_EQ(defaults.model, "claude-sonnet-4-20250514");
  EXPECT_EQ(defaults.max_tokens, 8192U);
  EXPECT_FALSE(defaults.workspace_path);

  const auto both = settings_from_environment(platform::MapEnvironment(Vars{
      {"ANTHROPIC_API_KEY", ""}, {"QUORVEX_API_KEY", "qk"}, {"ANTHROPIC_BASE_URL", "http://a"},
      {"QUORVEX_API_BASE", "http://q"}, {"QUORVEX_MODEL", " m "}, {"QUORVEX_MAX_TOKENS", "+7"}}));
  EXPECT_EQ(both.api_key, "") << "an empty value is present and wins";
  EXPECT_EQ(both.api_base, "http://a");
  EXPECT_EQ(both.model, " m ") << "values are not trimmed";
  EXPECT_EQ(both.max_tokens, 7U);

  // The undecodable first name must not end the search: the lookup moves on to the second name and
  // finds "qk".
  const auto fallback = settings_from_environment(platform::MapEnvironment(Vars{
      {"ANTHROPIC_API_KEY", "\xff\xfe"}, {"QUORVEX_API_KEY", "qk"}, {"QUORVEX_API_BASE", "http://q"}}));
  EXPECT_EQ(fallback.api_key, "qk") << "a value that is not Unicode counts as absent";
  EXPECT_EQ(fallback.api_base, "http://q");
}

TEST(EngineSettings, BaseUrlPrecedence) {
  using Vars = std::map<std::string, std::string, std::less<>>;
  const std::vector<std::pair<Vars, std::string>> cases = {
      {{}, "https://api.anthropic.com"},
      {{{"QUORVEX_API_BASE", "http://q"}}, "http://q"},
      {{{"ANTHROPIC_BASE_URL", "http://a/"}}, "http://a/"},
      {{{"ANTHROPIC_BASE_URL", "http://a"}, {"QUORVEX_API_BASE", "http://q"}}, "http://a"},
      {{{"ANTHROPIC_BASE_URL", ""}, {"QUORVEX_API_BASE", "http://q"}}, ""},
  };
  for (const auto& [vars, expected] : cases) {
    EXPECT_EQ(settings_from_environment(platform::MapEnvironment(vars)).api_base, expected)
        << vars.size() << " variables, expecting " << expected;
  }
}

TEST(EngineSettings, Utf8Validation) {
  // "\xc3" opens a two-byte sequence and then stops, so it covers input that is cut short rather
  // than wrong in itself.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true}, {"plain", true}, {"é ✓ 🚀", true}, {"\xff", false}, {"\xc3", false},
      {"\xc0\xaf", false} /* overlong */, {"\xed\xa0\x80", false} /* surrogate */,
      {"\xf4\x90\x80\x80", false} /* past U+10FFFF */,
  };
  for (const auto& [bytes, valid] : cases) EXPECT_EQ(platform::is_valid_utf8(bytes), valid) << bytes;
}

}  // namespace
}  // namespace loomi::engine

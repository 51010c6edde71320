#include "loomi/json/bounded_parse.hpp"

#include <gtest/gtest.h>

#include <string>

namespace loomi::json {
namespace {

std::string nested(std::size_t depth, std::string_view open = "[", std::string_view close = "]") {
  std::string text;
  for (std::size_t level = 0; level < depth; ++level) text += open;
  for (std::size_t level = 0; level < depth; ++level) text += close;
  return text;
}

TEST(BoundedParse, TakesValuesUpToTheLimitAndRefusesDeeperOnes) {
  EXPECT_TRUE(parse_bounded(nested(max_nesting_depth)).has_value());
  const auto too_deep = parse_bounded(nested(max_nesting_depth + 1));
  ASSERT_FALSE(too_deep.has_value());
  EXPECT_EQ(too_deep.error(), "JSON nested deeper than 64 levels");
}

TEST(BoundedParse, RefusesAHugeDepthWithoutBuildingIt) {
  // An extra key nested 60,000 deep inside an ordinary chat message.
  const std::string body = R"({"messages":[{"role":"user","content":"hi","x":)" +
                           nested(60'000, "{\"a\":", "}") + "0}]}";
  const auto parsed = parse_bounded(body);
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(parsed.error(), "JSON nested deeper than 64 levels");
}

TEST(BoundedParse, CountsNoBracketInsideAString) {
  const std::string text = R"({"a":")" + nested(500) + R"(\"[[[", "b": [1, {"c": "}}}"}]})";
  const auto parsed = parse_bounded(text, 3);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ((*parsed)["b"][1]["c"], "}}}");
  EXPECT_FALSE(nesting_within(R"({"a": [[1]]})", 2));
}

TEST(BoundedParse, ReportsTextThatIsNotJsonAsAFailure) {
  for (const std::string_view text : {"", "{", "[1,]", "nul", "{\"a\":1} x"}) {
    EXPECT_FALSE(parse_bounded(text).has_value()) << text;
  }
  EXPECT_EQ(parse_bounded(R"( {"k": [true, null, 2.5]} )")->dump(), R"({"k":[true,null,2.5]})");
}

TEST(BoundedParse, SaysWhereTextStoppedBeingJsonWithoutQuotingIt) {
  // A broken line of settings: the reason may end up in a log, the key must not.
  for (const std::string_view text :
       {R"({"api_key": "sk-ant-canary)", R"({"api_key": sk-ant-canary})",
        R"({"api_key": "sk-ant-canary" x})"}) {
    const auto parsed = parse_bounded(text);
    ASSERT_FALSE(parsed.has_value()) << text;
    EXPECT_NE(parsed.error().find("column"), std::string::npos) << parsed.error();
    EXPECT_EQ(parsed.error().find("canary"), std::string::npos) << parsed.error();
  }
}

}  // namespace
}  // namespace loomi::json

// Which records the log filter lets through.

#include <gtest/gtest.h>

#include "logging/log_filter.hpp"

namespace loomi::logging {
namespace {

struct FilterCase {
  std::optional<std::string> setting;
  std::string target;
  Level level;
  bool written;
};

TEST(LogFilter, DecidesByMostSpecificTargetAndLevel) {
  const std::vector<FilterCase> cases = {
      // The default: our root target and everything below it, at info and above.
      {std::nullopt, "quorvex_loomi", Level::info, true},
      {std::nullopt, "quorvex_loomi::engine::query", Level::info, true},
      {std::nullopt, "quorvex_loomi::model_api::client", Level::warn, true},
      {std::nullopt, "quorvex_loomi::relay", Level::debug, false},
      {std::nullopt, "quorvex_loomix", Level::error, false},
      {std::nullopt, "hyper", Level::error, false},
      // Unparsable settings fall back to the default.
      {"quorvex_loomi=loud", "quorvex_loomi", Level::info, true},
      {"quorvex_loomi=loud", "quorvex_loomi", Level::debug, false},
      {"", "quorvex_loomi", Level::info, true},
      {"a b=info", "a b", Level::error, false},
      // Explicit settings.
      {"debug", "anything", Level::debug, true},
      {"debug", "anything", Level::trace, false},
      {"warn,quorvex_loomi::relay=trace", "quorvex_loomi::relay::failover", Level::trace, true},
      {"warn,quorvex_loomi::relay=trace", "quorvex_loomi::engine", Level::info, false},
      {"quorvex_loomi=info,quorvex_loomi::engine=off", "quorvex_loomi::engine", Level::error, false},
      {"quorvex_loomi=info,quorvex_loomi::engine=off", "quorvex_loomi::relay", Level::info, true},
      {"quorvex_loomi", "quorvex_loomi::x", Level::trace, true},
      {"quorvex_loomi=WARN", "quorvex_loomi", Level::info, false},
      {"quorvex_loomi=WARN", "quorvex_loomi", Level::error, true},
      {"off", "quorvex_loomi", Level::error, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.setting ? "\"" + *c.setting + "\"" : std::string("unset")) + " " + c.target);
    const auto filter = LogFilter::from_setting(c.setting);
    EXPECT_EQ(filter.enabled(c.target, c.level), c.written);
  }
}

TEST(LogFilter, ParseRejectsMalformedDirectives) {
  for (const char* bad : {"", ",", "=info", "x=", "x=verbose", "a b", "x=info=debug"}) {
    EXPECT_FALSE(LogFilter::parse(bad).has_value()) << bad;
  }
  for (const char* good : {"info", "x=info", " x = debug , warn ", "a::b=trace,c"}) {
    EXPECT_TRUE(LogFilter::parse(good).has_value()) << good;
  }
}

}  // namespace
}  // namespace loomi::logging

// The page's console warnings and errors in the application's log: one line each, at their level,
// under the page's target, never able to forge a line of their own.

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include "logging/logging.hpp"
#include "../app/memory_secret_store.hpp"
#include "startup/core.hpp"
#include "startup/page_log_command.hpp"
#include "../app/test_support.hpp"

namespace loomi::startup {
namespace {

TEST(PageLog, MessagesBecomeOneLineEach) {
  const std::string long_message = std::string(page_log_message_limit - 1, 'a') + "é and more";
  const struct {
    std::string message;
    std::string line;
  } cases[] = {
      {"plain text", "plain text"},
      {"TypeError: x is undefined\n    at App (app.js:1:2)\r\n", "TypeError: x is undefined\\n    at App (app.js:1:2)\\r\\n"},
      {"tab\there, bell\a, escape\x1b[31m, delete\x7f", "tab\\there, bell\\x07, escape\\x1b[31m, delete\\x7f"},
      {"日本語 — ok ✓", "日本語 — ok ✓"},
      // Cut before the two-byte "é" that would straddle the limit, never inside it.
      {long_message, std::string(page_log_message_limit - 1, 'a') + " … (" +
                         std::to_string(long_message.size()) + " bytes in all)"},
  };
  for (const auto& c : cases) EXPECT_EQ(page_log_line(c.message), c.line) << c.message.substr(0, 40);
}

TEST(PageLog, WritesWarningsAndErrorsUnderThePageTargetAndRefusesOtherLevels) {
  platform::MapEnvironment environment;
  testing::RecordingEventSink events;
  Core core(environment, events, testing::memory_secret_store());
  auto records = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
  auto page_log = logging::logger("quorvex_loomi::page");
  page_log->sinks().push_back(records);
  const auto level_before = page_log->level();  // nothing is written before the log is installed
  page_log->set_level(spdlog::level::debug);

  const auto warned = testing::call(core.router(), "page_log", {{"level", "warn"}, {"message", "slow font\nline two"}});
  const auto failed = testing::call(core.router(), "page_log", {{"level", "error"}, {"message", "boom"}});
  const auto refused = testing::call(core.router(), "page_log", {{"level", "info"}, {"message", "hello"}});
  const auto untyped = testing::call(core.router(), "page_log", {{"level", "warn"}, {"message", 5}});
  page_log->sinks().pop_back();
  page_log->set_level(level_before);

  ASSERT_TRUE(warned.has_value()) << warned.error();
  EXPECT_EQ(*warned, Json(nullptr));
  ASSERT_TRUE(failed.has_value()) << failed.error();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "unknown page log level: info (warn or error)");
  EXPECT_FALSE(untyped.has_value());

  const auto lines = records->last_formatted();
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_NE(lines[0].find("[warning]"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("slow font\\nline two"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("[error]"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("boom"), std::string::npos) << lines[1];
  EXPECT_TRUE(events.events().empty());
}

}  // namespace
}  // namespace loomi::startup

// Text a caller sent, as the core's error messages show it: cut to a few dozen characters on a
// character boundary, and on one line, so a hostile command name or argument value can neither
// flood the page and the log nor write a line that reads like one of the core's own.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/echoed_text.hpp"
#include "memory_secret_store.hpp"
#include "startup/core.hpp"
#include "test_support.hpp"

namespace loomi::app {
namespace {

TEST(EchoedText, CutsAndEscapes) {
  const std::string sixty_four(64, 'a');
  const struct {
    const char* name;
    std::string outside;
    std::string shown;
  } cases[] = {
      {"a plain name stays as it is", "history_list", "history_list"},
      {"empty", "", ""},
      {"exactly the limit is not cut", sixty_four, sixty_four},
      {"one over the limit is cut with an ellipsis", sixty_four + "b", sixty_four + "…"},
      {"a megabyte is cut", std::string(1 << 20, 'x'), std::string(64, 'x') + "…"},
      {"a line break cannot start a forged line", "x\n[ERROR] quorvex_loomi: key=abc",
       "x\\n[ERROR] quorvex_loomi: key=abc"},
      {"carriage return, tab and backslash", "a\rb\tc\\d", "a\\rb\\tc\\\\d"},
      {"NUL and the other C0 controls", std::string("a\0b\x1b[31m\x07", 9), "a\\u0000b\\u001b[31m\\u0007"},
      {"DEL and a C1 control", "a\x7f" "b\xc2\x85", "a\\u007fb\\u0085"},
      {"line and paragraph separators", "a\u2028b\u2029c", "a\\u2028b\\u2029c"},
      {"bidirectional overrides", "a\u202eb\u2066c", "a\\u202eb\\u2066c"},
      {"other characters are kept whole", "日本語 — naïve 🚀", "日本語 — naïve 🚀"},
      // Counted in characters: 64 three-byte characters are kept, never half of the 65th.
      {"cut on a character boundary", [] {
         std::string text;
         for (int i = 0; i < 65; ++i) text += "語";
         return text;
       }(),
       [] {
         std::string text;
         for (int i = 0; i < 64; ++i) text += "語";
         return text + "…";
       }()},
      {"an escape counts as one character", std::string(63, 'a') + "\n\n", std::string(63, 'a') + "\\n…"},
      {"bytes that are not UTF-8", "a\xff" "b\xc3", "a\\xffb\\xc3"},
      {"an overlong form and a surrogate are not UTF-8", "\xc0\xaf|\xed\xa0\x80",
       "\\xc0\\xaf|\\xed\\xa0\\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(echoed_text(c.outside), c.shown) << c.name;
}

// Each error text built from what a caller sent, through the application's own router.
TEST(EchoedText, InTheErrorsOfTheCommands) {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("loomi-echoed-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                       "-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(folder);
  {
    platform::MapEnvironment environment({{"XDG_DATA_HOME", folder.string()}, {"HOME", folder.string()}});
    testing::RecordingEventSink events;
    startup::Core core(environment, events, testing::memory_secret_store());
    const std::string forged = "x\n[ERROR] forged line" + std::string(200, 'y');
    const std::string shown = "x\\n[ERROR] forged line" + std::string(43, 'y') + "…";
    const struct {
      const char* name;
      std::string command;
      Json arguments;
      std::string error;
    } cases[] = {
        {"an unknown command", forged, Json::object(), "command " + shown + " not found"},
        {"an unknown command holding NUL", std::string("page_log\0x", 10), Json::object(),
         "command page_log\\u0000x not found"},
        {"a page log level", "page_log", {{"level", forged}, {"message", "m"}},
         "unknown page log level: " + shown + " (warn or error)"},
        {"a query id", "cancel_query", {{"queryId", forged}}, "Query not found or already completed: " + shown},
        // An id is at most 128 bytes; a longer one is refused without being shown.
        {"a conversation id", "history_open", {{"id", forged.substr(0, 100)}},
         "There is no saved conversation with the id " + shown + "."},
        {"a Jira method", "jira_http",
         {{"method", forged}, {"url", "https://jira.example.com/rest/api/3/myself"}, {"headers", Json::object()}},
         "Jira requests may only use GET or POST, not " + shown},
        {"a Jira header name", "jira_http",
         {{"method", "GET"}, {"url", "https://jira.example.com/rest/api/3/myself"}, {"headers", {{forged, "v"}}}},
         "Jira requests may only carry the headers Authorization, Accept and Content-Type, not " + shown},
    };
    for (const auto& c : cases) {
      const auto outcome = testing::call(core.router(), c.command, c.arguments);
      ASSERT_FALSE(outcome.has_value()) << c.name;
      EXPECT_EQ(outcome.error(), c.error) << c.name;
    }
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace loomi::app

// local_llm_install_ollama with a fake `brew` first on the PATH: every line the installer prints
// arrives as a progress event between the start and the final one, and the answer carries the
// exit code and the last lines of each stream. The install script is pointed at a loopback port
// nobody listens on, so even a mistaken choice of method stays on this machine.

#include <gtest/gtest.h>

#include "closed_loopback_port.hpp"
#include "installer_harness.hpp"

namespace loomi::runtimes::installer {
namespace {

using testing::install_result;
using testing::InstallerHarness;
using testing::TempFolder;

const std::string& start = testing::install_start_line;
const std::string& installed = testing::install_success_line;
const std::string& failed = testing::install_failure_line;
const std::string fffd = "\xEF\xBF\xBD";
constexpr std::size_t mib = 1024 * 1024;

ScriptSource unreachable_script() {
  return ScriptSource{.url = "http://127.0.0.1:" + std::to_string(fakes::closed_loopback_port()) + "/install.sh",
                      .allow_plain_http = true};
}

// A harness whose PATH starts with the folder holding the fake brew, then the system's folders
// (where no brew is expected) so the script can reach the usual tools.
class FakeBrew {
 public:
  explicit FakeBrew(const std::string& body, mode_t mode = 0755) {
    temp.write("bin", "brew", "#!/bin/sh\n" + body, mode);
  }
  InstallerHarness harness() const {
    return InstallerHarness({{"PATH", temp.folder("bin").string() + ":/usr/bin:/bin"}}, unreachable_script());
  }
  TempFolder temp;
};

std::vector<std::string> numbered(const std::string& prefix, int from, int to) {
  std::vector<std::string> lines;
  for (int i = from; i <= to; ++i) lines.push_back(prefix + std::to_string(i));
  return lines;
}

std::string joined_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

TEST(InstallOllama, StreamsWhatTheInstallerPrintsAndAnswersItsEnd) {
  struct Case {
    std::string name;
    std::string script;
    std::vector<std::string> lines;  // the progress events between start and final
    Json expected;
  };
  const std::vector<std::string> twenty_five = numbered("line ", 1, 25);
  const std::vector<Case> cases = {
      {"twenty-five lines keep the last twenty",
       "i=1; while [ $i -le 25 ]; do echo \"line $i\"; i=$((i+1)); done\n", twenty_five,
       install_result(true, "brew", 0, joined_lines(numbered("line ", 6, 25)), "")},
      {"silent success", "exit 0\n", {}, install_result(true, "brew", 0, "", "")},
      {"killed by a signal", "echo before\nkill -KILL $$\n", {"before"},
       install_result(false, "brew", nullptr, "before", "")},
      {"a failing exit code", "echo trying >&2\nexit 7\n", {"trying"},
       install_result(false, "brew", 7, "", "trying")},
      {"bytes that are not UTF-8", "printf 'caf\\351 ok\\n'\n", {"caf" + fffd + " ok"},
       install_result(true, "brew", 0, "caf" + fffd + " ok", "")},
      {"line ends of either kind and a last line without one", "printf 'one\\r\\ntwo\\nlast'\n",
       {"one", "two", "last"}, install_result(true, "brew", 0, "one\ntwo\nlast", "")},
      {"the arguments arrive as given", "echo \"$# $1 $2\"\n", {"2 install ollama"},
       install_result(true, "brew", 0, "2 install ollama", "")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBrew brew(c.script);
    auto harness = brew.harness();
    const auto outcome = harness.call("local_llm_install_ollama");
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(outcome->dump(), c.expected.dump());

    std::vector<std::string> expected_events = c.lines;
    expected_events.insert(expected_events.begin(), start);
    expected_events.push_back(c.expected["success"].get<bool>() ? installed : failed);
    EXPECT_EQ(harness.progress(), expected_events);
  }
}

TEST(InstallOllama, KeepsTheOrderWithinEachStream) {
  FakeBrew brew(
      "for i in 1 2 3 4 5 6 7 8; do echo \"out $i\"; echo \"err $i\" >&2; done\n"
      "exit 0\n");
  auto harness = brew.harness();
  const auto outcome = harness.call("local_llm_install_ollama");
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(outcome->dump(), install_result(true, "brew", 0, joined_lines(numbered("out ", 1, 8)),
                                            joined_lines(numbered("err ", 1, 8)))
                                 .dump());

  // The two streams may interleave in any way; each keeps its own order.
  const auto events = harness.progress();
  ASSERT_EQ(events.size(), 18u);
  EXPECT_EQ(events.front(), start);
  EXPECT_EQ(events.back(), installed);
  std::vector<std::string> out;
  std::vector<std::string> err;
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    (events[i].starts_with("out ") ? out : err).push_back(events[i]);
  }
  EXPECT_EQ(out, numbered("out ", 1, 8));
  EXPECT_EQ(err, numbered("err ", 1, 8));
}

TEST(InstallOllama, CutsALineLongerThanOneMebibyteIntoPieces) {
  // Two full pieces and a rest; then a line whose cut would fall inside a two-byte character.
  FakeBrew brew(
      "head -c 2097157 /dev/zero | tr '\\0' x; echo\n"
      "head -c 1048575 /dev/zero | tr '\\0' y; printf '\\303\\251z'\n");
  auto harness = brew.harness();
  const auto outcome = harness.call("local_llm_install_ollama");
  ASSERT_TRUE(outcome.has_value()) << outcome.error();

  const std::vector<std::string> pieces = {std::string(mib, 'x'), std::string(mib, 'x'), "xxxxx",
                                           std::string(mib - 1, 'y'), "\xC3\xA9z"};
  std::vector<std::string> expected_events = pieces;
  expected_events.insert(expected_events.begin(), start);
  expected_events.push_back(installed);
  const auto events = harness.progress();
  ASSERT_EQ(events.size(), expected_events.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_TRUE(events[i] == expected_events[i]) << "event " << i << " has " << events[i].size() << " bytes";
  }
  EXPECT_TRUE((*outcome)["stdout_tail"].get<std::string>() == joined_lines(pieces));
}

TEST(InstallOllama, GoesOnWhenNoWindowTakesTheEvents) {
  FakeBrew brew("echo one; echo two >&2; echo three\n");
  auto harness = brew.harness();
  harness.events.refusing = true;
  const auto outcome = harness.call("local_llm_install_ollama");
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(outcome->dump(), install_result(true, "brew", 0, "one\nthree", "two").dump());
  EXPECT_EQ(harness.events.refused, 5);  // start, three lines, final
}

TEST(InstallOllama, FailsWhenTheInstallerCannotStart) {
  // Found on the PATH, so brew is the method, but it may not be run.
  FakeBrew brew("exit 0\n", 0644);
  auto harness = brew.harness();
  const auto outcome = harness.call("local_llm_install_ollama");
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), "Failed to spawn installer (brew): Permission denied");
  // The start was announced; no final event follows a command that failed.
  EXPECT_EQ(harness.progress(), std::vector<std::string>{start});
}

TEST(InstallMlx, IsUnavailableHere) {
  TempFolder temp;
  InstallerHarness harness({{"PATH", temp.folder("bin").string()}}, unreachable_script());
  const auto outcome = harness.call("local_mlx_install");
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(outcome->dump(),
            install_result(false, "unavailable", nullptr, "",
                           "MLX-LM auto-install requires Apple Silicon macOS with pip3. Please visit "
                           "https://github.com/ml-explore/mlx-lm")
                .dump());
  EXPECT_TRUE(harness.progress().empty());
}

}  // namespace
}  // namespace loomi::runtimes::installer

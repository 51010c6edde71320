// local_llm_install_ollama on a machine without brew: the install script is fetched by our own
// client from a loopback stand-in, kept in a private file while `sh` runs it, and deleted after.
// A fetch that fails ends the run like a failed installer, with the reason in stderr_tail.

#include <gtest/gtest.h>

#include <filesystem>

#include "fake_http_server.hpp"
#include "installer_harness.hpp"

namespace loomi::runtimes::installer {
namespace {

using fakes::BodyPiece;
using fakes::FakeHttpServer;
using fakes::RecordedRequest;
using fakes::ScriptedResponse;
using testing::install_result;
using testing::InstallerHarness;
using testing::TempFolder;

const std::string& start = testing::install_start_line;
const std::string& installed = testing::install_success_line;
const std::string& failed = testing::install_failure_line;

// A machine without brew: PATH holds only a folder with `sh` in it. TMPDIR is the test's own, so
// the test can see where the script was kept and that nothing is left.
class NoBrew {
 public:
  NoBrew() { std::filesystem::create_symlink("/bin/sh", temp.folder("bin") / "sh"); }
  InstallerHarness harness(ScriptSource source) const {
    return InstallerHarness({{"PATH", temp.folder("bin").string()}, {"TMPDIR", temp.folder("tmp").string()}},
                            std::move(source));
  }
  bool tmp_is_empty() const { return std::filesystem::is_empty(temp.folder("tmp")); }
  TempFolder temp;
};

TEST(InstallScript, ADownloadThatFailsEndsTheRunWithItsReason) {
  FakeHttpServer server;
  server.on("GET", "/missing.sh", [](const RecordedRequest&) { return ScriptedResponse::text(404, "not here"); });
  server.on("GET", "/empty.sh", [](const RecordedRequest&) { return ScriptedResponse::text(200, ""); });
  server.on("GET", "/huge.sh", [](const RecordedRequest&) {
    ScriptedResponse response = ScriptedResponse::text(200, "");
    response.body = {BodyPiece{.data = std::string(64 * 1024, '#'), .repeat = 16},
                     BodyPiece{.data = "\n"}};  // one byte past the cap
    return response;
  });
  server.on("GET", "/moved.sh", [&](const RecordedRequest&) {
    return ScriptedResponse::redirect(302, server.url("/missing.sh"));
  });

  struct Case {
    std::string name;
    std::string path;
    bool allow_plain_http;
    std::string reason;
    std::size_t requests;  // how many reached the server
  };
  const std::vector<Case> cases = {
      {"plain http is refused", "/install.sh", false,
       "Could not download the Ollama install script: only https URLs are allowed, not http", 0},
      {"a status outside 2xx", "/missing.sh", true,
       "Could not download the Ollama install script: the server answered HTTP 404", 1},
      {"a redirect to a status outside 2xx", "/moved.sh", true,
       "Could not download the Ollama install script: the server answered HTTP 404", 2},
      {"an empty script", "/empty.sh", true, "Could not download the Ollama install script: the script is empty", 1},
      {"a script past the cap", "/huge.sh", true,
       "Could not download the Ollama install script: the response body is larger than the limit of 1048576 bytes",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = server.request_count();
    NoBrew machine;
    const std::string url = server.url(c.path);
    auto harness = machine.harness(ScriptSource{.url = url, .allow_plain_http = c.allow_plain_http});
    const auto outcome = harness.call("local_llm_install_ollama");
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(outcome->dump(), install_result(false, "curl|sh", nullptr, "", c.reason).dump());
    const std::vector<std::string> events = {
        start, "Downloading the Ollama install script from " + url + "\u2026", c.reason, failed};
    EXPECT_EQ(harness.progress(), events);
    EXPECT_EQ(server.request_count() - before, c.requests);
    EXPECT_TRUE(machine.tmp_is_empty());
  }
}

TEST(InstallScript, RunsTheFetchedScriptFromAPrivateFileAndDeletesIt) {
  // The script reports where it runs from and how that file and its folder may be accessed.
  FakeHttpServer server;
  server.on("GET", "/install.sh", [](const RecordedRequest&) {
    return ScriptedResponse::text(200,
                                  "echo \"$0\"\n"
                                  "stat -c %a \"$0\" \"${0%/*}\"\n"
                                  "exit 0\n");
  });
  NoBrew machine;
  const std::string url = server.url("/install.sh");
  auto harness = machine.harness(ScriptSource{.url = url, .allow_plain_http = true});
  const auto outcome = harness.call("local_llm_install_ollama");
  ASSERT_TRUE(outcome.has_value()) << outcome.error();

  const std::string stdout_tail = (*outcome)["stdout_tail"];
  const std::string script_path = stdout_tail.substr(0, stdout_tail.find('\n'));
  const std::string folder = std::filesystem::path(script_path).parent_path().string();
  EXPECT_TRUE(folder.starts_with((machine.temp.folder("tmp") / "ollama-install-").string())) << folder;
  EXPECT_EQ(outcome->dump(),
            install_result(true, "curl|sh", 0, script_path + "\n600\n700", "").dump());
  EXPECT_EQ(harness.progress(),
            (std::vector<std::string>{start, "Downloading the Ollama install script from " + url + "\u2026",
                                      script_path, "600", "700", installed}));
  EXPECT_FALSE(std::filesystem::exists(script_path));
  EXPECT_TRUE(machine.tmp_is_empty());
  EXPECT_EQ(server.request_count(), 1u);
}

}  // namespace
}  // namespace loomi::runtimes::installer

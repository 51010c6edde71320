// Network faults met by the download of the Ollama install script, through the installer
// command's own run function with the script's address injected (the runner's command would
// install software, so it is not driven here). The misbehaving server is the Python fault server
// in a child process; a healthy one is a FakeHttpServer. The download's real time-out is 120 s; a
// ceiling of 3 s stands in for it, as QUORVEX_TIMEOUT_CEILING_MS does for the runner. After each
// fault the same command, in the same runtime, fetches and runs a healthy script.

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <filesystem>
#include <future>
#include <regex>

#include "fake_http_server.hpp"
#include "fault_server_process.hpp"
#include "installer_harness.hpp"
#include "loomi/net/timeout_ceiling.hpp"

namespace loomi::runtimes::installer {
namespace {

using namespace std::chrono_literals;
using testing::install_result;
using testing::TempFolder;

constexpr auto ceiling = 3000ms;
constexpr double slack_seconds = 4.0;  // for a loaded two-core machine
const std::string prefix = "Could not download the Ollama install script: ";
const std::string healthy_script = "echo fetched\n";

// A machine without brew, with its own temporary folder, running the command in one runtime.
class Machine {
 public:
  Machine()
      : environment_({{"PATH", temp_.folder("bin").string()}, {"TMPDIR", temp_.folder("tmp").string()}}) {
    std::filesystem::create_symlink("/bin/sh", temp_.folder("bin") / "sh");
  }

  app::CommandOutcome install(ScriptSource source) {
    first_event_ = events.recording.events().size();
    app::CommandContext context{events, environment_, runtime_.executor(), secrets_};
    auto work = run_local_llm_install_ollama(context, std::move(source));
    auto answer = boost::asio::co_spawn(runtime_.executor(), std::move(work), boost::asio::use_future);
    // Far past any row's time-out: a hang fails the row instead of holding the run.
    if (answer.wait_for(60s) != std::future_status::ready) throw std::runtime_error("the install did not end");
    return answer.get();
  }

  // The progress lines of the last install.
  std::vector<std::string> progress() const {
    const auto all = events.recording.events();
    std::vector<std::string> lines;
    for (std::size_t i = first_event_; i < all.size(); ++i) lines.push_back(all[i].second.get<std::string>());
    return lines;
  }

  bool tmp_is_empty() const { return std::filesystem::is_empty(temp_.folder("tmp")); }

  testing::InstallEventSink events;

 private:
  TempFolder temp_;
  platform::MapEnvironment environment_;
  testing::MemorySecretStore secrets_;
  async::AsyncRuntime runtime_{2};
  std::size_t first_event_ = 0;
};

Json answer(std::string kind, Json fields = Json::object()) {
  fields["kind"] = std::move(kind);
  fields["hold_seconds"] = 20;
  return fields;
}

Json reply(int status, std::string body, Json headers = Json::array()) {
  return answer("reply", Json{{"status", status}, {"body", std::move(body)}, {"headers", std::move(headers)}});
}

struct Row {
  std::string name;
  Json answer;
  // What the user reads, "<port>" standing for the server's port and "<ms>" for a number of
  // milliseconds; empty: the script arrives and runs, printing `runs_with`.
  std::string reason;
  std::string runs_with;
  double at_least = 0.0;
  double at_most = slack_seconds;
  std::optional<std::size_t> requests;
  bool tls = false;
};

std::vector<Row> rows() {
  const double timeout = 3.0;
  return {
      {.name = "refused", .answer = answer("refuse"),
       .reason = prefix + "Couldn't connect to server: Failed to connect to 127.0.0.1 port <port> after <ms> ms: "
                          "Couldn't connect to server",
       .requests = 0},
      {.name = "closed before any byte", .answer = answer("close_before_byte"),
       .reason = prefix + "Server returned nothing (no headers, no data): Empty reply from server"},
      {.name = "reset in the headers", .answer = answer("reset_in_headers"),
       .reason = prefix + "Failure when receiving data from the peer: Recv failure: Connection reset by peer"},
      {.name = "stall past the time-out",
       .answer = answer("stall_after_headers", {{"body", healthy_script}, {"stall_seconds", 30}}),
       .reason = prefix + "the download did not finish within 3 s", .at_least = timeout - 0.2,
       .at_most = timeout + slack_seconds},
      {.name = "short stall, then the script",
       .answer = answer("stall_after_headers", {{"body", healthy_script}, {"stall_seconds", 1}}),
       .runs_with = "fetched", .at_least = 0.9, .at_most = timeout + slack_seconds},
      {.name = "drip", .answer = answer("drip", {{"body", std::string(200, '#')}, {"drip_seconds", 1}}),
       .reason = prefix + "the download did not finish within 3 s", .at_least = timeout - 0.2,
       .at_most = timeout + slack_seconds},
      {.name = "chunked body cut", .answer = answer("chunked_cut", {{"body", Json::array({"echo cut"})}}),
       .reason = prefix + "Transferred a partial file: transfer closed with outstanding read data remaining"},
      {.name = "gzip that does not inflate", .answer = answer("bad_gzip", {{"body", healthy_script}}),
       .reason = prefix + "Unrecognized or bad HTTP Content or Transfer-Encoding: Error while processing "
                          "content unencoding: invalid stored block lengths"},
      // The script is kept byte for byte; what it prints reaches the page as valid UTF-8.
      {.name = "invalid UTF-8 in the script", .answer = reply(200, "echo \u00ff"), .runs_with = "\uFFFD"},
      {.name = "200 KB header line", .answer = answer("huge_header"), .reason = prefix + "Out of memory: the response head has a line larger than libcurl accepts"},
      {.name = "429, Retry-After in seconds", .answer = reply(429, "", Json::array({{"Retry-After", "7"}})),
       .reason = prefix + "the server answered HTTP 429", .requests = 1},
      {.name = "503, Retry-After as a date",
       .answer = reply(503, "", Json::array({{"Retry-After", "Wed, 21 Oct 2037 07:28:00 GMT"}})),
       .reason = prefix + "the server answered HTTP 503", .requests = 1},
      {.name = "redirect loop", .answer = answer("redirect_loop"), .reason = prefix + "too many redirects",
       .requests = 11},
      {.name = "untrusted certificate", .answer = reply(200, healthy_script),
       .reason = prefix + "SSL peer certificate or SSH remote key was not OK: SSL certificate problem: "
                          "self-signed certificate",
       .requests = 0, .tls = true},
  };
}

std::string with_port(std::string text, int port) {
  const std::string mark = "<port>";
  if (const auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), std::to_string(port));
  return text;
}

// `pattern` with "<ms>" standing for digits, every other character literal.
bool matches(const std::string& text, const std::string& pattern) {
  const std::string mark = "<ms>";
  const auto at = pattern.find(mark);
  if (at == std::string::npos) return text == pattern;
  const auto literal = [](std::string part) { return std::regex_replace(part, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)"); };
  return std::regex_match(text, std::regex(literal(pattern.substr(0, at)) + "[0-9]+" +
                                           literal(pattern.substr(at + mark.size()))));
}

// One row on a machine of its own: the install against the fault, then against `healthy`.
void check(const Row& row, const std::string& healthy) {
  SCOPED_TRACE(row.name);
  {
    Machine machine;
    testing::FaultServerProcess server(Json::array({row.answer}), row.tls);
    const std::string url = server.url(row.tls ? "https" : "http", "/install.sh");

    const auto started = std::chrono::steady_clock::now();
    const auto outcome = machine.install(ScriptSource{.url = url, .allow_plain_http = !row.tls});
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(outcome.has_value()) << outcome.error();

    const std::string downloading = "Downloading the Ollama install script from " + url + "\u2026";
    if (row.reason.empty()) {
      EXPECT_EQ(outcome->dump(), install_result(true, "curl|sh", 0, row.runs_with, "").dump());
      EXPECT_EQ(machine.progress(), (std::vector<std::string>{testing::install_start_line, downloading,
                                                              row.runs_with, testing::install_success_line}));
    } else {
      const std::string reason = with_port(row.reason, server.port());
      const std::string seen = (*outcome)["stderr_tail"];
      EXPECT_TRUE(matches(seen, reason)) << seen;
      EXPECT_EQ(outcome->dump(), install_result(false, "curl|sh", nullptr, "", seen).dump());
      EXPECT_EQ(machine.progress(), (std::vector<std::string>{testing::install_start_line, downloading, seen,
                                                              testing::install_failure_line}));
    }
    EXPECT_GE(took.count(), row.at_least);
    EXPECT_LE(took.count(), row.at_most);
    const std::size_t requests = server.finish();
    if (row.requests) {
      EXPECT_EQ(requests, *row.requests);
    }
    EXPECT_TRUE(machine.tmp_is_empty());

    // Still usable: the same command fetches and runs a healthy script.
    const auto after = machine.install(ScriptSource{.url = healthy, .allow_plain_http = true});
    ASSERT_TRUE(after.has_value()) << after.error();
    EXPECT_EQ(after->dump(), install_result(true, "curl|sh", 0, "fetched", "").dump());
  }
}

TEST(InstallScriptFaults, EachFaultEndsTheDownloadWithItsReasonAndTheNextInstallWorks) {
  net::cap_total_timeouts(ceiling);
  fakes::FakeHttpServer healthy;
  healthy.on("GET", "/install.sh", [](const fakes::RecordedRequest&) {
    return fakes::ScriptedResponse::text(200, healthy_script);
  });
  // Side by side: most of a row is waiting for its fault to play out.
  const std::vector<Row> table = rows();
  std::vector<std::future<void>> running;
  for (const Row& row : table) {
    running.push_back(std::async(std::launch::async, [&row, url = healthy.url("/install.sh")] { check(row, url); }));
  }
  for (auto& row : running) row.get();
}

}  // namespace
}  // namespace loomi::runtimes::installer

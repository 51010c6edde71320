#pragma once

// Runs the install commands as the page calls them, through a command table of their own, with
// the environment (PATH above all) the test gives and the install script taken from a loopback
// address the test gives, so no run can reach beyond this machine. Fake installers are small
// shell scripts the test writes into a folder of its own.

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "../app/memory_secret_store.hpp"
#include "../app/test_support.hpp"
#include "app/command_table.hpp"
#include "async/async_runtime.hpp"
#include "platform/environment.hpp"
#include "runtimes/installer/install_commands.hpp"

namespace loomi::testing {

// A fresh folder below the system's temporary folder, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "installer-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

  // A sub-folder, made on first use.
  std::filesystem::path folder(const std::string& name) const {
    std::filesystem::create_directories(path_ / name);
    return path_ / name;
  }

  // Writes `folder/name` with the given text and permission bits.
  std::filesystem::path write(const std::string& folder_name, const std::string& name,
                              const std::string& text, mode_t mode) const {
    const auto file = folder(folder_name) / name;
    std::ofstream(file, std::ios::binary) << text;
    ::chmod(file.c_str(), mode);
    return file;
  }

  // A shell script that stands in for an installer.
  std::filesystem::path write_script(const std::string& folder_name, const std::string& name,
                                     const std::string& body) const {
    return write(folder_name, name, "#!/bin/sh\n" + body, 0755);
  }

 private:
  std::filesystem::path path_;
};

// Records what it is sent, or, told to refuse, counts what it refuses.
class InstallEventSink final : public platform::EventSink {
 public:
  std::expected<void, std::string> emit(std::string_view event, const Json& payload) override {
    if (refusing) {
      ++refused;
      return std::unexpected("the window is gone");
    }
    return recording.emit(event, payload);
  }

  bool refusing = false;
  std::atomic<int> refused = 0;
  RecordingEventSink recording;
};

class InstallerHarness {
 public:
  InstallerHarness(std::map<std::string, std::string, std::less<>> environment,
                   runtimes::installer::ScriptSource script)
      : environment_(std::move(environment)) {
    runtimes::installer::register_install_commands(table_, std::move(script));
  }

  app::CommandOutcome call(std::string_view name) {
    app::Router router(table_, app::CommandContext{events, environment_, runtime_.executor(), secrets_});
    return testing::call(router, name, Json::object());
  }

  // The payloads of the progress events, in the order they were sent.
  std::vector<std::string> progress() const {
    std::vector<std::string> lines;
    for (const auto& [name, payload] : events.recording.events()) {
      if (name != "local-llm-install-progress") throw std::runtime_error("unexpected event " + name);
      lines.push_back(payload.get<std::string>());
    }
    return lines;
  }

  InstallEventSink events;

 private:
  app::CommandTable table_;
  platform::MapEnvironment environment_;
  MemorySecretStore secrets_;
  async::AsyncRuntime runtime_{2};
};

// The installer's first and final progress lines, written out here rather than taken from the
// code, so a changed text fails the tests.
inline const std::string install_start_line = "Starting Ollama installation\u2026";
inline const std::string install_success_line = "Ollama installed successfully.";
inline const std::string install_failure_line = "Ollama installation failed \u2014 check the log.";

inline Json install_result(bool success, std::string method, Json exit_code, std::string stdout_tail,
                           std::string stderr_tail) {
  Json result = Json::object();
  result["success"] = success;
  result["method"] = std::move(method);
  result["exit_code"] = std::move(exit_code);
  result["stdout_tail"] = std::move(stdout_tail);
  result["stderr_tail"] = std::move(stderr_tail);
  return result;
}

}  // namespace loomi::testing

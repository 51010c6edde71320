#pragma once

// One installer run from start to end: the program is started with its output on two pipes, a
// reader thread per pipe sends each line as a progress event and keeps the last ones, and the
// wait for the program's end happens on a thread of its own, off the runtime's workers.

#include <boost/asio/awaitable.hpp>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "platform/event_sink.hpp"

namespace loomi::runtimes::installer {

struct InstallerRun {
  std::optional<int> exit_code;  // nothing: ended by a signal
  std::vector<std::string> stdout_lines;  // the last ones only
  std::vector<std::string> stderr_lines;
};

// `command` is the program's name followed by its arguments; the program is looked up on
// `search_path`. Fails with "Failed to spawn installer (NAME): WHY" or "Installer wait failed:
// WHY". Lines are sent to `events`, which must outlive the call.
boost::asio::awaitable<std::expected<InstallerRun, std::string>> run_installer(
    platform::EventSink& events, std::string search_path, std::vector<std::string> command);

}  // namespace loomi::runtimes::installer

#pragma once

// What the desktop shell is built from: the application's configuration, the windows created at
// start, and the embedded front-end files. Built once, before the event loop runs.

#include <expected>
#include <string>
#include <vector>

#include "platform/window_options.hpp"

namespace loomi::shell {

struct ShellContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<platform::WindowOptions> startup_windows;
  std::size_t embedded_file_count = 0;
};

// Fails when the embedded front end lacks a page a start-up window needs.
std::expected<ShellContext, std::string> build_shell_context();

}  // namespace loomi::shell

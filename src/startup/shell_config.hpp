#pragma once

// What the desktop shell is run with: the application's names and version, the windows opened
// at start, and which windows may hand links to the operating system. Built once, on a thread of
// its own, before the event loop runs.

#include <expected>
#include <string>
#include <vector>

#include "platform/environment.hpp"
#include "platform/shell.hpp"

namespace loomi::startup {

// The main window: 1200 x 800, at least 800 x 600, placed by the system.
platform::WindowOptions main_window_options();

// The web origins the page itself fetches from: GitHub's REST API (the update check,
// frontend/src/config.ts) and the relay the setup concierge is asked on, QUORVEX_RELAY_URL's
// when set, else the built-in primary.
std::vector<std::string> page_connect_origins(const platform::Environment& environment);

// The configuration, not yet checked against the embedded files.
platform::ShellConfig shell_config(const platform::Environment& environment);

// The configuration; fails when the embedded front end lacks a page a start-up window needs.
std::expected<platform::ShellConfig, std::string> build_shell_config(const platform::Environment& environment);

}  // namespace loomi::startup

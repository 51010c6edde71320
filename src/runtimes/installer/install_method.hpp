#pragma once

// How Ollama gets installed on this machine. The list is shared with the other platforms; here
// only Homebrew (when a `brew` is on the PATH) and the official install script are ever chosen.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.hpp"

namespace loomi::runtimes::installer {

enum class InstallMethod { brew, curl_sh, winget, pip_mlx, manual };

// The name written into results: "brew", "curl|sh", "winget", "pip-mlx", "manual".
std::string_view method_name(InstallMethod method);

// Brew when some PATH entry holds a `brew` (a link counts when its target exists); otherwise,
// PATH unset or not UTF-8 included, the install script.
InstallMethod detect_install_method(const platform::Environment& environment);

// The program followed by its arguments, as a user would type it; nothing for the methods that
// have no automatic command. The script method's pipeline is how it is described, not how it
// is run: see script_download.hpp.
std::optional<std::vector<std::string>> build_install_command(InstallMethod method);

}  // namespace loomi::runtimes::installer

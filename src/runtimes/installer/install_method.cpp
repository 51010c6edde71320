/*
 * Chooses the install method and maps it to its name and its command line. The choice rests on
 * PATH alone; name and command are then looked up from the same enum value, so a new method needs
 * a case in both switches.
 */
#include "runtimes/installer/install_method.hpp"

#include <sys/stat.h>

#include "runtimes/installer/install_addresses.hpp"
#include "runtimes/installer/search_path.hpp"

namespace loomi::runtimes::installer {

std::string_view method_name(InstallMethod method) {
  switch (method) {
    case InstallMethod::brew:
      return "brew";
    case InstallMethod::curl_sh:
      return "curl|sh";
    case InstallMethod::winget:
      return "winget";
    case InstallMethod::pip_mlx:
      return "pip-mlx";
    case InstallMethod::manual:
      return "manual";
  }
  return "manual";
}

InstallMethod detect_install_method(const platform::Environment& environment) {
  const auto path = environment.text("PATH");
  if (!path) return InstallMethod::curl_sh;
  // Entries are tried in turn and the first hit ends the search; the file's type and mode are not
  // looked at.
  for (const std::string_view entry : path_entries(*path)) {
    struct stat metadata {};
    // stat, not lstat: a link to a brew elsewhere counts, a dangling one does not.
    if (::stat(joined(entry, "brew").c_str(), &metadata) == 0) return InstallMethod::brew;
  }
  return InstallMethod::curl_sh;
}

std::optional<std::vector<std::string>> build_install_command(InstallMethod method) {
  switch (method) {
    case InstallMethod::brew:
      return std::vector<std::string>{"brew", "install", "ollama"};
    case InstallMethod::curl_sh:
      // The caller needs this entry to be present, but swaps it for `sh` and the stored file's
      // path before anything runs.
      return std::vector<std::string>{
          "sh", "-c", "curl -fsSL " + std::string(ollama_install_script_url) + " | sh"};
    case InstallMethod::winget:
      return std::vector<std::string>{"winget", "install", "Ollama.Ollama"};
    case InstallMethod::pip_mlx:
    case InstallMethod::manual:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace loomi::runtimes::installer

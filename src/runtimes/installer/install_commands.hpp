#pragma once

// The two install commands. `local_llm_install_ollama` picks the method for this machine, runs
// its installer while every line it prints goes out as a progress event, and answers an
// OllamaInstallResult; it fails only when the installer cannot be started or waited for.
// `local_mlx_install` answers that MLX-LM cannot be installed on this kind of machine.

#include <boost/asio/awaitable.hpp>
#include <string_view>

#include "app/command_registry.hpp"
#include "runtimes/installer/script_download.hpp"

namespace loomi::runtimes::installer {

inline constexpr std::string_view starting_text = "Starting Ollama installation\u2026";
inline constexpr std::string_view installed_text = "Ollama installed successfully.";
inline constexpr std::string_view install_failed_text = "Ollama installation failed \u2014 check the log.";

// Where the script method fetches the script from: the configured address.
ScriptSource configured_script_source();

// `script` is used only when the method is the install script.
boost::asio::awaitable<app::CommandOutcome> run_local_llm_install_ollama(app::CommandContext context,
                                                                         ScriptSource script);
boost::asio::awaitable<app::CommandOutcome> run_local_mlx_install();

// Registers both commands; the script comes from `script`.
void register_install_commands(app::CommandRegistry& registry, ScriptSource script);

}  // namespace loomi::runtimes::installer

#pragma once

// The three addresses the installers name, kept together so they are changed in one place. Only
// the install script is ever fetched, and only when a user asks for Ollama to be installed.

#include <string_view>

namespace loomi::runtimes::installer {

inline constexpr std::string_view ollama_install_script_url = "https://ollama.com/install.sh";
inline constexpr std::string_view ollama_download_page_url = "https://ollama.com/download";
inline constexpr std::string_view mlx_lm_repository_url = "https://github.com/ml-explore/mlx-lm";

}  // namespace loomi::runtimes::installer

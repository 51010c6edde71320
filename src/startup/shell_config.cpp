#include "startup/shell_config.hpp"

#include "platform/assets/asset_lookup.hpp"
#include "startup/app_identity.hpp"

namespace loomi::startup {

platform::WindowOptions main_window_options() {
  return {.label = "main",
          .page = "index.html",
          .title = std::string(product_name),
          .width = 1200,
          .height = 800,
          .min_width = 800,
          .min_height = 600};
}

platform::ShellConfig shell_config() {
  const auto main_window = main_window_options();
  return platform::ShellConfig{.product_name = std::string(product_name),
                               .program_name = std::string(program_name),
                               .identifier = std::string(app_identifier),
                               .version = app_version_numbers,
                               .startup_windows = {main_window},
                               .link_opening_windows = {main_window.label}};
}

std::expected<platform::ShellConfig, std::string> build_shell_config() {
  auto config = shell_config();
  for (const auto& window : config.startup_windows) {
    if (assets::find_asset("/" + window.page) == nullptr) {
      return std::unexpected("the embedded front end has no " + window.page);
    }
  }
  return config;
}

}  // namespace loomi::startup

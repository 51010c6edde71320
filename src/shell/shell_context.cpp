/*
 * Gathers the application's names, its one start-up window and the embedded file count, then
 * checks that the window's page is embedded before handing the context over.
 */
#include "shell/shell_context.hpp"

#include "app/version.hpp"
#include "platform/assets/asset_lookup.hpp"
#include "platform/assets/embedded_assets.hpp"

namespace loomi::shell {

std::expected<ShellContext, std::string> build_shell_context() {
  ShellContext context{.product_name = std::string(app::product_name),
                       .version = std::string(app::app_version),
                       .identifier = std::string(app::app_identifier),
                       .startup_windows = {platform::main_window_options()},
                       .embedded_file_count = assets::embedded_assets().size()};
  for (const auto& window : context.startup_windows) {
    // Assets are looked up with a leading slash, which the page name lacks: "index.html" would be
    // sought as "/index.html".
    if (assets::find_asset("/" + window.page) == nullptr) {
      return std::unexpected("the embedded front end has no " + window.page);
    }
  }
  return context;
}

}  // namespace loomi::shell

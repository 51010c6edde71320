/*
 * Puts together the configuration the desktop shell runs with. shell_config fills it from the
 * application's identity, the main window and a content policy made from the origins the page may
 * connect to; build_shell_config calls it and then checks that each start-up window's page is
 * embedded.
 */
#include "startup/shell_config.hpp"

#include "platform/assets/asset_lookup.hpp"
#include "platform/content_policy.hpp"
#include "relay/relay_base_urls.hpp"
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

std::vector<std::string> page_connect_origins(const platform::Environment& environment) {
  std::vector<std::string> origins{"https://api.github.com"};
  // A replacement address stands in for the primary and is not added beside it, so at most one
  // relay origin joins the list.
  const auto relay = relay::relay_base_urls(environment);
  // A relay address that is not a plain web origin is left out: the concierge request to it is
  // refused, which the page reports like any failed request.
  if (auto origin = platform::web_origin(relay.replacement.value_or(relay.primary)); origin && *origin != origins[0]) {
    // Reached only for an origin that differs from the first entry, so the list holds one or two
    // origins without a duplicate.
    origins.push_back(std::move(*origin));
  }
  return origins;
}

platform::ShellConfig shell_config(const platform::Environment& environment) {
  const auto main_window = main_window_options();
  // One main_window value supplies both the start-up window and the label allowed to open links,
  // so a changed label stays the same in both.
  return platform::ShellConfig{.product_name = std::string(product_name),
                               .program_name = std::string(program_name),
                               .identifier = std::string(app_identifier),
                               .version = app_version_numbers,
                               .startup_windows = {main_window},
                               .link_opening_windows = {main_window.label},
                               .content_policy = platform::page_content_policy(page_connect_origins(environment))};
}

std::expected<platform::ShellConfig, std::string> build_shell_config(const platform::Environment& environment) {
  auto config = shell_config(environment);
  for (const auto& window : config.startup_windows) {
    // Asset paths begin with a slash and the page name does not: "index.html" is looked up as
    // "/index.html".
    if (assets::find_asset("/" + window.page) == nullptr) {
      return std::unexpected("the embedded front end has no " + window.page);
    }
  }
  return config;
}

}  // namespace loomi::startup

/*
 * Implements the companion window's commands on the window manager found in the command context.
 * Opening works out the companion, opens or focuses the window, then emits the companion for the
 * page to draw; closing and toggling address the window by the label its options carry. The
 * handlers take the context by value, so each coroutine frame keeps its own copy while suspended,
 * and they pass failures on as error text.
 */
#include "companion_window/window_commands.hpp"

#include "app/command_registry.hpp"
#include "companion_window/companion_status.hpp"
#include "loomi/companion/companion.hpp"
#include "loomi/companion/traits.hpp"

namespace loomi::companion_window {

namespace {

constexpr std::string_view companion_label = "companion";

// A context without a window manager gets a shared NoWindows, so callers need no null check. It is
// static because the returned reference is still in use across a co_await.
platform::WindowManager& windows_of(const app::CommandContext& context) {
  static platform::NoWindows none;
  return context.windows != nullptr ? *context.windows : none;
}

// The user's own companion, for the window that otherwise draws a default cat.
std::expected<Json, std::string> companion_update(const platform::Environment& environment) {
  // The window commands take no user id, so nullopt sends the choice straight to the environment.
  const auto user_id = companion_user_id(std::nullopt, environment);
  const auto directory = companion_directory(environment);
  if (!directory) return std::unexpected(directory.error());
  const auto companion = companion::get_companion(user_id, *directory);
  Json payload = Json::object();
  payload["species"] = companion::species_name(companion.bones.species);
  payload["eye"] = companion::eye_glyph(companion.bones.eye);
  payload["shiny"] = companion.bones.shiny;
  payload["name"] = companion.display_name();
  return payload;
}

boost::asio::awaitable<app::CommandOutcome> open_companion_window(app::CommandContext context) {
  // Found before the window opens, so a user without a configuration folder gets no window.
  auto update = companion_update(context.environment);
  if (!update) co_return std::unexpected(update.error());
  // Arguments are named first; see the coroutine habit in docs/architecture.md.
  auto options = companion_window_options();
  auto opened = co_await windows_of(context).open_or_focus(std::move(options));
  if (!opened) co_return std::unexpected(opened.error());
  // Emitted only after the open has succeeded, and also when an existing window was just focused,
  // so every successful call sends the payload. `update` is moved from here and must not be read
  // afterwards.
  platform::emit_to_all(context.events, update_event, std::move(*update));
  co_return Json(nullptr);
}

boost::asio::awaitable<app::CommandOutcome> close_companion_window(app::CommandContext context) {
  // Nothing is awaited here: a null answer means the request was accepted.
  auto closed = windows_of(context).request_close(std::string(companion_label));
  if (!closed) co_return std::unexpected(closed.error());
  co_return Json(nullptr);
}

boost::asio::awaitable<app::CommandOutcome> toggle_companion_always_on_top(app::CommandContext context) {
  std::string label(companion_label);
  auto toggled = co_await windows_of(context).toggle_always_on_top(std::move(label));
  if (!toggled) co_return std::unexpected(toggled.error());
  // The result has two layers: the expected holds a failure, handled above, and the optional
  // inside it is empty when there was no window to toggle. Past both checks, `**toggled` is the
  // plain value to answer with.
  if (!*toggled) co_return std::unexpected("Companion window not open");
  co_return Json(**toggled);
}

}  // namespace

platform::WindowOptions companion_window_options() {
  // Must stay the label that close and toggle pass to the window manager; another value here would
  // leave them asking for a window that was never opened.
  return {.label = std::string(companion_label),
          .page = "companion.html",
          .title = "Nimbo",
          .width = 200,
          .height = 160,
          .resizable = false,
          .decorated = false,
          .always_on_top = true,
          .accepts_dropped_files = false,
          .background = "#1e1e2e"};
}

void register_companion_window_commands(app::CommandRegistry& registry) {
  registry.add_async("open_companion_window", {}, open_companion_window);
  registry.add_async("close_companion_window", {}, close_companion_window);
  registry.add_async("toggle_companion_always_on_top", {}, toggle_companion_always_on_top);
}

}  // namespace loomi::companion_window

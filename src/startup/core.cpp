#include "startup/core.hpp"

#include <charconv>

#include "engine/engine.hpp"
#include "loomi/net/timeout_ceiling.hpp"
#include "platform/config_dir.hpp"
#include "startup/all_commands.hpp"
#include "startup/app_identity.hpp"

namespace loomi::startup {

namespace {

// The file is only named here; the history opens it on its own thread at its first command.
std::expected<std::filesystem::path, std::string> history_file(
    const platform::Environment& environment) {
  auto data_dir = platform::user_data_dir(environment);
  if (!data_dir) return std::unexpected(std::move(data_dir.error()));
  return *data_dir / app_identifier / "history.sqlite3";
}

// QUORVEX_TIMEOUT_CEILING_MS, a whole number of milliseconds above zero, caps every network
// client's total time-out and the local chat's silence limit. For tests that prove a stalled
// server's request ends; anything else in the variable is ignored.
void apply_timeout_ceiling(const platform::Environment& environment) {
  const auto value = environment.text("QUORVEX_TIMEOUT_CEILING_MS");
  if (!value || value->empty()) return;
  long long ms = 0;
  const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), ms);
  if (error != std::errc{} || end != value->data() + value->size() || ms <= 0) return;
  net::cap_total_timeouts(std::chrono::milliseconds(ms));
}

}  // namespace

Core::Core(const platform::Environment& environment, platform::EventSink& events,
           std::unique_ptr<platform::SecretStore> secrets, platform::WindowManager* windows)
    : state_(engine::settings_from_environment(environment)),
      history_(history_file(environment)),
      table_(build_command_table(state_, queries_, history_)),
      secrets_(std::move(secrets)),
      router_(table_, app::CommandContext{events, environment, runtime_.executor(), *secrets_, windows}) {
  apply_timeout_ceiling(environment);
}

Core::~Core() { runtime_.stop(); }

platform::CallHandler Core::call_handler() const {
  const app::Router* router = &router_;
  return [router](std::string_view command, const Json& arguments, platform::CallResponder respond) {
    router->dispatch(command, arguments, std::move(respond));
  };
}

}  // namespace loomi::startup

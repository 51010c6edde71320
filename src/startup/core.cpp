#include "startup/core.hpp"

#include "engine/engine.hpp"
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

}  // namespace

Core::Core(const platform::Environment& environment, platform::EventSink& events,
           std::unique_ptr<platform::SecretStore> secrets, platform::WindowManager* windows)
    : state_(engine::settings_from_environment(environment)),
      history_(history_file(environment)),
      table_(build_command_table(state_, queries_, history_)),
      secrets_(std::move(secrets)),
      router_(table_, app::CommandContext{events, environment, runtime_.executor(), *secrets_, windows}) {}

Core::~Core() { runtime_.stop(); }

platform::CallHandler Core::call_handler() const {
  const app::Router* router = &router_;
  return [router](std::string_view command, const Json& arguments, platform::CallResponder respond) {
    router->dispatch(command, arguments, std::move(respond));
  };
}

}  // namespace loomi::startup

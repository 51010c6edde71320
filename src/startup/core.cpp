#include "startup/core.hpp"

#include "engine/engine.hpp"
#include "startup/all_commands.hpp"

namespace loomi::startup {

Core::Core(const platform::Environment& environment, platform::EventSink& events,
           std::unique_ptr<platform::SecretStore> secrets, platform::WindowManager* windows)
    : state_(engine::settings_from_environment(environment)),
      table_(build_command_table(state_)),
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

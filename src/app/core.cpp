/*
 * Builds the router last, since its context needs the runtime's executor and dereferences
 * `secrets`, which must not be null. The destructor's body runs before any member is destroyed.
 */
#include "app/core.hpp"

#include "engine/engine.hpp"

namespace loomi::app {

Core::Core(const platform::Environment& environment, platform::EventSink& events,
           std::unique_ptr<platform::SecretStore> secrets, platform::WindowManager* windows)
    : state_(engine::settings_from_environment(environment)),
      table_(build_command_table()),
      secrets_(std::move(secrets)),
      router_(table_,
              CommandContext{state_, events, environment, runtime_.executor(), *secrets_, windows}) {}

Core::~Core() { runtime_.stop(); }

}  // namespace loomi::app

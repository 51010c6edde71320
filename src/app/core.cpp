#include "app/core.hpp"

#include "engine/engine.hpp"

namespace loomi::app {

Core::Core(const platform::Environment& environment, platform::EventSink& events)
    : state_(engine::settings_from_environment(environment)),
      table_(build_command_table()),
      router_(table_, CommandContext{state_, events, environment, runtime_.executor()}) {}

}  // namespace loomi::app

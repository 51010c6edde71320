#pragma once

// What a running command can reach: the shared state, the event sink, the environment and the
// runtime's executor. Commands never take these from the page's arguments.

#include <boost/asio/any_io_executor.hpp>

#include "app/app_state.hpp"
#include "platform/environment.hpp"
#include "platform/event_sink.hpp"

namespace loomi::app {

struct CommandContext {
  AppState& state;
  platform::EventSink& events;
  const platform::Environment& environment;
  boost::asio::any_io_executor executor;
};

}  // namespace loomi::app

#pragma once

// What a running command can reach: the event sink, the environment, the runtime's executor,
// the credential store and the windows. Commands never take these from the page's arguments.
// State of a feature's own (the engine's, say) is handed to that feature when it registers.

#include <boost/asio/any_io_executor.hpp>

#include "platform/environment.hpp"
#include "platform/event_sink.hpp"
#include "platform/secret_store.hpp"
#include "platform/window_manager.hpp"

namespace loomi::app {

struct CommandContext {
  platform::EventSink& events;
  const platform::Environment& environment;
  boost::asio::any_io_executor executor;
  // The operating system's credential store, where the page keeps its secrets.
  platform::SecretStore& secrets;
  // The shell's windows; null where there is no window system.
  platform::WindowManager* windows = nullptr;
};

}  // namespace loomi::app

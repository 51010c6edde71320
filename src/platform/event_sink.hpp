#pragma once

// Where the core's events go: every window and every listener of the application. The command
// layer only knows this interface; the desktop shell and the headless runner implement it.

#include <expected>
#include <string>
#include <string_view>

#include "loomi/json/json.hpp"

namespace loomi::platform {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // May be called from any thread. A failure is reported, and emitters ignore it.
  virtual std::expected<void, std::string> emit(std::string_view event, const Json& payload) = 0;
};

// Sends an event and drops a failure: a window that cannot take an event must not stop a query.
void emit_to_all(EventSink& sink, std::string_view event, const Json& payload);

}  // namespace loomi::platform

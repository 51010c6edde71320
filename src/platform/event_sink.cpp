/*
 * Forwards an event to its sink and discards the result.
 */
#include "platform/event_sink.hpp"

namespace loomi::platform {

void emit_to_all(EventSink& sink, std::string_view event, const Json& payload) {
  (void)sink.emit(event, payload);
}

}  // namespace loomi::platform

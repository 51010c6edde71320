#pragma once

// Turns one frame of the event stream into a typed event, by the frame's event name (the "type"
// inside the data is not consulted). A frame whose data is not JSON, or lacks what its event
// needs, gives nothing: the stream goes on with the next frame.

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "loomi/model_api/sse_line_parser.hpp"
#include "loomi/model_api/stream_event.hpp"

namespace loomi::model_api {

// A debug-level note about the stream. This library writes no log of its own; the caller passes
// a sink and writes the note under its own target (message, then the field "event"). Both views
// are valid only during the call.
struct SseDiagnostic {
  std::string_view message;  // "Unhandled SSE event type"
  std::string_view event;    // the frame's event name, empty when it had none
};
using SseDiagnosticSink = std::function<void(const SseDiagnostic&)>;

inline constexpr std::string_view unhandled_event_message = "Unhandled SSE event type";

// Without a sink, an unhandled event name is dropped silently.
std::optional<StreamEvent> frame_to_event(const SseFrameView& frame,
                                          const SseDiagnosticSink& diagnostics = {});
std::optional<StreamEvent> frame_to_event(const SseFrame& frame,
                                          const SseDiagnosticSink& diagnostics = {});

// The same, appending the event (if any) to `events`, where a text delta is built in place.
void append_frame_event(const SseFrameView& frame, std::vector<StreamEvent>& events,
                        const SseDiagnosticSink& diagnostics = {});

}  // namespace loomi::model_api

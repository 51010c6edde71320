#pragma once

// The general conversion of a frame into an event: the frame's data read as a JSON tree, then
// the fields its event name needs taken from it. frame_to_event tries the fast reading of plain
// text deltas first and comes here for everything else; tests compare the two.

#include <optional>

#include "loomi/model_api/frame_to_event.hpp"

namespace loomi::model_api::detail {

std::optional<StreamEvent> frame_to_event_by_json(const SseFrameView& frame,
                                                  const SseDiagnosticSink& diagnostics);

}  // namespace loomi::model_api::detail

#pragma once

// Which stream events of the Messages API the page sees, and as what. The message-delta event
// carries the final usage and becomes "message_stop"; the message-stop event itself becomes
// "stream_end". Block starts and stops, pings and non-text deltas are not shown.

#include <optional>
#include <string>

#include "streaming/stream_chunk.hpp"
#include "loomi/model_api/stream_event.hpp"

namespace loomi::engine {

std::optional<streaming::StreamChunk> stream_event_to_chunk(const std::string& query_id,
                                                 const model_api::StreamEvent& event);

}  // namespace loomi::engine

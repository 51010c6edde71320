#pragma once

// Nearly every frame of a streamed reply is a text delta of one fixed shape. Reading those
// without building a JSON tree is what keeps the event-stream reader fast; every other frame, and
// any text delta this reader is not certain about, goes through the general JSON path instead.

#include <optional>
#include <string_view>

#include "loomi/model_api/stream_event.hpp"

namespace loomi::model_api::detail {

// The event for data shaped exactly as
//   {"type":"content_block_delta","index":N,"delta":{"type":"text_delta","text":"..."}}
// with no white space (but after it), keys in this order and N a plain unsigned integer, built
// in `event`; for any other data `event` is left empty and the result is false. When it gives an
// event, it is the event the general path gives for the same data.
bool read_plain_text_delta(std::string_view data, std::optional<StreamEvent>& event);

inline std::optional<StreamEvent> read_plain_text_delta(std::string_view data) {
  std::optional<StreamEvent> event;
  read_plain_text_delta(data, event);
  return event;
}

}  // namespace loomi::model_api::detail

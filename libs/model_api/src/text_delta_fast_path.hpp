#pragma once

// Nearly every frame of a streamed reply is a text delta of one fixed shape. Reading those
// without building a JSON tree is what keeps the event-stream reader fast; every other frame, and
// any text delta this reader is not certain about, goes through the general JSON path instead.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "loomi/model_api/stream_event.hpp"

namespace loomi::model_api::detail {

// Reads data shaped exactly as
//   {"type":"content_block_delta","index":N,"delta":{"type":"text_delta","text":"..."}}
// with no white space (but after it), keys in this order and N a plain unsigned integer: gives
// its index and appends its text to `text`. False for any other data (`text` then means
// nothing). When it reads the data, the general path gives the same event for it.
bool read_plain_text_delta(std::string_view data, std::uint64_t& index, std::string& text);

// The same as an event, or nothing.
std::optional<StreamEvent> read_plain_text_delta(std::string_view data);

}  // namespace loomi::model_api::detail

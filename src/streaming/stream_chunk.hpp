#pragma once

// StreamChunk: the one format in which a reply streams to the page, as the payload of the
// "stream-chunk" event, whichever back end wrote the reply. Absent values are left out of the
// JSON, never written as null.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "loomi/json/json.hpp"
#include "platform/event_sink.hpp"

namespace loomi::streaming {

inline constexpr std::string_view stream_chunk_event = "stream-chunk";

struct StreamChunk {
  std::string event_type;
  std::string query_id;
  std::optional<std::string> text;
  std::optional<std::string> tool_name;
  std::optional<std::string> error;
  std::optional<std::string> model;
  std::optional<std::uint64_t> input_tokens;
  std::optional<std::uint64_t> output_tokens;
  // Local servers that report their generation speed.
  std::optional<double> tokens_per_second;
  // Set on the closing chunk of a reply the user stopped.
  std::optional<bool> stopped;
};

// The kinds that have constructors of their own; "stream_end" and "stream_complete" are built
// by their producers.
namespace chunk {
StreamChunk message_start(std::string query_id, std::string model);
StreamChunk text_delta(std::string query_id, std::string text);
StreamChunk message_stop(std::string query_id, std::uint64_t input_tokens,
                         std::uint64_t output_tokens);
StreamChunk error(std::string query_id, std::string message);
// Something the page shows while the reply waits, such as a retry after rate limiting.
StreamChunk notice(std::string query_id, std::string text);
}  // namespace chunk

Json to_json(const StreamChunk& chunk);

// A random version-4 UUID: 36 lower-case characters.
std::string new_query_id();

void emit_stream_chunk(platform::EventSink& sink, const StreamChunk& chunk);

}  // namespace loomi::streaming

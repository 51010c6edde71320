#pragma once

// StreamChunk: the one format in which a reply streams to the page, as the payload of the
// "stream-chunk" event. Absent values are left out of the JSON, never written as null.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "loomi/json/json.hpp"
#include "platform/event_sink.hpp"

namespace loomi::engine {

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
};

// The four kinds that have constructors of their own; "stream_end" and "stream_complete" are
// built by their producers.
namespace chunk {
StreamChunk message_start(std::string query_id, std::string model);
StreamChunk text_delta(std::string query_id, std::string text);
StreamChunk message_stop(std::string query_id, std::uint64_t input_tokens,
                         std::uint64_t output_tokens);
StreamChunk error(std::string query_id, std::string message);
}  // namespace chunk

Json to_json(const StreamChunk& chunk);

// A random version-4 UUID: 36 lower-case characters.
std::string new_query_id();

void emit_stream_chunk(platform::EventSink& sink, const StreamChunk& chunk);

}  // namespace loomi::engine

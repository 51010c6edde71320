/*
 * Maps one event of a reply to at most one chunk, with one lambda for each kind of event. It keeps
 * no state between events: stream_query calls it for each one, sends the chunk if there is one,
 * and gathers the text and usage itself.
 */
#include "engine/stream_event_to_chunk.hpp"

#include <variant>

namespace loomi::engine {

using streaming::StreamChunk;
namespace chunk = streaming::chunk;

namespace {

// Joins the lambdas into one overload set for std::visit. None of them is a catch-all, so a kind
// of event without its lambda does not compile.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

}  // namespace

std::optional<StreamChunk> stream_event_to_chunk(const std::string& query_id,
                                                 const model_api::StreamEvent& event) {
  using Event = model_api::StreamEvent;
  using Chunk = std::optional<StreamChunk>;
  return std::visit(
      Overloaded{
          [&](const Event::MessageStart& start) -> Chunk {
            return chunk::message_start(query_id, start.model);
          },
          [&](const Event::ContentBlockDelta& delta) -> Chunk {
            const auto* text = std::get_if<model_api::ContentDelta::TextDelta>(&delta.delta.value);
            if (text == nullptr) return std::nullopt;
            return chunk::text_delta(query_id, text->text);
          },
          [&](const Event::MessageDelta& delta) -> Chunk {
            // Without usage there is nothing to count, so no "message_stop" goes out rather than
            // one with zeros.
            if (!delta.usage) return std::nullopt;
            return chunk::message_stop(query_id, delta.usage->input_tokens,
                                       delta.usage->output_tokens);
          },
          [&](const Event::MessageStop&) -> Chunk {
            // stream_query leaves its loop on this same event, so only "stream_complete" follows
            // this chunk.
            return StreamChunk{.event_type = "stream_end", .query_id = query_id};
          },
          [&](const Event::Error& error) -> Chunk {
            return chunk::error(query_id, error.error_type + ": " + error.message);
          },
          [](const Event::ContentBlockStart&) -> Chunk { return std::nullopt; },
          [](const Event::ContentBlockStop&) -> Chunk { return std::nullopt; },
          [](const Event::Ping&) -> Chunk { return std::nullopt; },
      },
      event.value);
}

}  // namespace loomi::engine

/*
 * Builds the pieces a reply is streamed as, turns them into JSON and sends them out as events.
 * Each builder sets only the fields its kind carries and leaves the other optionals empty; to_json
 * then skips the empty ones, so the keys present show what was set. emit_stream_chunk joins the
 * steps: it serialises a chunk and passes it to emit_to_all under the one event name.
 */
#include "streaming/stream_chunk.hpp"

#include <uuid/uuid.h>

namespace loomi::streaming {

namespace chunk {

StreamChunk message_start(std::string query_id, std::string model) {
  return {.event_type = "message_start", .query_id = std::move(query_id), .model = std::move(model)};
}

StreamChunk text_delta(std::string query_id, std::string text) {
  return {.event_type = "text_delta", .query_id = std::move(query_id), .text = std::move(text)};
}

StreamChunk message_stop(std::string query_id, std::uint64_t input_tokens,
                         std::uint64_t output_tokens) {
  return {.event_type = "message_stop",
          .query_id = std::move(query_id),
          .input_tokens = input_tokens,
          .output_tokens = output_tokens};
}

StreamChunk error(std::string query_id, std::string message) {
  return {.event_type = "error", .query_id = std::move(query_id), .error = std::move(message)};
}

StreamChunk notice(std::string query_id, std::string text) {
  return {.event_type = "notice", .query_id = std::move(query_id), .text = std::move(text)};
}

}  // namespace chunk

Json to_json(const StreamChunk& chunk) {
  Json object = Json::object();
  object["event_type"] = chunk.event_type;
  object["query_id"] = chunk.query_id;
  // These checks ask whether a value is held, not what it is: a token count of 0, an empty text or
  // a stopped of false is still written.
  if (chunk.text) object["text"] = *chunk.text;
  if (chunk.tool_name) object["tool_name"] = *chunk.tool_name;
  if (chunk.error) object["error"] = *chunk.error;
  if (chunk.model) object["model"] = *chunk.model;
  if (chunk.input_tokens) object["input_tokens"] = *chunk.input_tokens;
  if (chunk.output_tokens) object["output_tokens"] = *chunk.output_tokens;
  if (chunk.tokens_per_second) object["tokens_per_second"] = *chunk.tokens_per_second;
  if (chunk.stopped) object["stopped"] = *chunk.stopped;
  return object;
}

std::string new_query_id() {
  uuid_t bytes;
  uuid_generate_random(bytes);
  // 36 characters plus the terminating NUL that uuid_unparse_lower writes.
  char text[37];
  uuid_unparse_lower(bytes, text);
  return std::string(text, 36);
}

void emit_stream_chunk(platform::EventSink& sink, const StreamChunk& chunk) {
  platform::emit_to_all(sink, stream_chunk_event, to_json(chunk));
}

}  // namespace loomi::streaming

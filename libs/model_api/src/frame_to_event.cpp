/*
 * Turns one server-sent frame into at most one typed event, chosen by the frame's event name. The
 * entry points first try a direct reading of plain text deltas and fall back to the JSON route
 * when that declines. There the data is parsed once, and a small reader for the event name picks
 * out the fields it needs. A reader that lacks a needed field gives nothing, which looks to the
 * caller just like a skipped frame. No state is kept between frames, so the order of blocks is not
 * checked here.
 */
#include "loomi/model_api/frame_to_event.hpp"

#include <utility>

#include "frame_to_event_by_json.hpp"
#include "json_fields.hpp"
#include "loomi/model_api/outside_json.hpp"
#include "text_delta_fast_path.hpp"

namespace loomi::model_api {
namespace {

using Event = std::optional<StreamEvent>;

// Block indexes are JSON integers without a sign; -1, 1.5 or "0" are not indexes.
std::optional<std::uint64_t> index_of(const Json& value) {
  const Json* index = detail::member(value, "index");
  if (index == nullptr || !index->is_number_unsigned()) return std::nullopt;
  return index->get<std::uint64_t>();
}

// Both id and model must be strings, or the whole event is dropped. A message that is not an
// object, such as 5, ends the same way, because member finds no keys in it.
Event message_start(const Json& value) {
  const Json* message = detail::member(value, "message");
  if (message == nullptr) return std::nullopt;
  auto id = detail::string_if_present(*message, "id");
  auto model = detail::string_if_present(*message, "model");
  if (!id || !model) return std::nullopt;
  // A reply without readable usage still starts; its counts are the empty usage.
  UsageInfo usage;
  if (const Json* found = detail::member(*message, "usage")) {
    usage = read_usage_info(*found).value_or(UsageInfo{});
  }
  return StreamEvent{StreamEvent::MessageStart{std::move(*id), std::move(*model), usage}};
}

Event message_delta(const Json& value) {
  const Json* delta = detail::member(value, "delta");
  if (delta == nullptr) return std::nullopt;
  std::optional<UsageInfo> usage;
  if (const Json* found = detail::member(value, "usage")) {
    // Usage that cannot be read is left empty instead of dropping the event, so a delta of {}
    // still gives an event with neither stop reason nor usage.
    if (auto read = read_usage_info(*found)) usage = *read;
  }
  return StreamEvent{
      StreamEvent::MessageDelta{detail::string_if_present(*delta, "stop_reason"), usage}};
}

Event content_block_start(const Json& value) {
  const auto index = index_of(value);
  const Json* block = detail::member(value, "content_block");
  if (!index || block == nullptr) return std::nullopt;
  auto content_block = read_content_block(*block);
  // An unreadable block drops the event, so a consumer may later see deltas for an index that
  // never started.
  if (!content_block) return std::nullopt;
  return StreamEvent{StreamEvent::ContentBlockStart{*index, std::move(*content_block)}};
}

Event content_block_delta(const Json& value) {
  const auto index = index_of(value);
  const Json* found = detail::member(value, "delta");
  if (!index || found == nullptr) return std::nullopt;
  auto delta = read_content_delta(*found);
  if (!delta) return std::nullopt;
  return StreamEvent{StreamEvent::ContentBlockDelta{*index, std::move(*delta)}};
}

Event content_block_stop(const Json& value) {
  const auto index = index_of(value);
  if (!index) return std::nullopt;
  return StreamEvent{StreamEvent::ContentBlockStop{*index}};
}

// Only the error key itself is required: {"error":{}} becomes type "unknown" with message "Unknown
// error", so a reported failure still reaches the consumer when its details are missing.
Event error(const Json& value) {
  const Json* error = detail::member(value, "error");
  if (error == nullptr) return std::nullopt;
  return StreamEvent{
      StreamEvent::Error{detail::string_if_present(*error, "type").value_or("unknown"),
                         detail::string_if_present(*error, "message").value_or("Unknown error")}};
}

// A frame without an event name counts as "", which matches none of the known names.
std::string_view name_of(const SseFrameView& frame) { return frame.event.value_or(""); }

}  // namespace

std::optional<StreamEvent> frame_to_event(const SseFrame& frame,
                                          const SseDiagnosticSink& diagnostics) {
  return frame_to_event(frame.view(), diagnostics);
}

std::optional<StreamEvent> frame_to_event(const SseFrameView& frame,
                                          const SseDiagnosticSink& diagnostics) {
  if (name_of(frame) == "content_block_delta") {
    // Nothing here only means that the fast reading declined; the JSON route below decides whether
    // the frame holds an event.
    if (auto event = detail::read_plain_text_delta(frame.data)) return event;
  }
  return detail::frame_to_event_by_json(frame, diagnostics);
}

void append_frame_event(const SseFrameView& frame, std::vector<StreamEvent>& events,
                        const SseDiagnosticSink& diagnostics) {
  if (name_of(frame) == "content_block_delta") {
    // The text is read straight into the event's place in the list.
    StreamEvent& event = events.emplace_back(
        StreamEvent::ContentBlockDelta{0, ContentDelta{ContentDelta::TextDelta{}}});
    // These references point into the vector's last element, so nothing may be added to the list
    // while they are in use.
    auto& delta = std::get<StreamEvent::ContentBlockDelta>(event.value);
    auto& text = std::get<ContentDelta::TextDelta>(delta.delta.value).text;
    if (detail::read_plain_text_delta(frame.data, delta.index, text)) return;
    // The placeholder must go before the JSON route runs. Otherwise an empty delta for index 0
    // would stay in the list, and SseEventReader, which compares the list's size before and after,
    // would take the frame as read.
    events.pop_back();
  }
  if (auto event = detail::frame_to_event_by_json(frame, diagnostics)) {
    events.push_back(std::move(*event));
  }
}

namespace detail {

std::optional<StreamEvent> frame_to_event_by_json(const SseFrameView& frame,
                                                  const SseDiagnosticSink& diagnostics) {
  const std::string_view name = name_of(frame);
  // These two are answered from the name alone, so their data may be empty or malformed.
  if (name == "ping") return StreamEvent{StreamEvent::Ping{}};
  if (name == "message_stop") return StreamEvent{StreamEvent::MessageStop{}};

  // Every other frame is read as JSON first, so data that is not JSON gives nothing (and no
  // diagnostic) whatever the name.
  const auto value = read_outside_json(frame.data);
  if (!value) return std::nullopt;
  if (name == "message_start") return message_start(*value);
  if (name == "message_delta") return message_delta(*value);
  if (name == "content_block_start") return content_block_start(*value);
  if (name == "content_block_delta") return content_block_delta(*value);
  if (name == "content_block_stop") return content_block_stop(*value);
  if (name == "error") return error(*value);
  // Reached only when the data parsed but the name is not handled; the sink may be empty, hence
  // the test.
  if (diagnostics) diagnostics(SseDiagnostic{unhandled_event_message, name});
  return std::nullopt;
}

}  // namespace detail

}  // namespace loomi::model_api

#include "loomi/model_api/sse_event_reader.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "loomi/model_api/outside_json.hpp"

namespace loomi::model_api {

SseEventReader::SseEventReader(SseDiagnosticSink diagnostics)
    : diagnostics_(std::move(diagnostics)) {}

std::span<StreamEvent> SseEventReader::feed(std::string_view bytes) {
  events_.clear();
  // A frame usually arrives whole within one piece and is read straight from it; the parser
  // copies only what must wait for the next piece.
  splitter_.feed(bytes, [&](std::string_view line) {
    // Nothing after a lost frame is handed on: the reply is broken there.
    if (unreadable_frame_) return;
    if (auto frame = parser_.feed_line_in_place(line)) {
      const std::size_t before = events_.size();
      append_frame_event(*frame, events_, diagnostics_);
      if (events_.size() == before) note_if_unreadable(*frame);
    }
  });
  parser_.keep_lines();
  return events_;
}

void SseEventReader::note_if_unreadable(const SseFrameView& frame) {
  // ping and message_stop carry nothing that could be lost; names of other kinds are new or
  // foreign events, skipped as before.
  static constexpr std::array<std::string_view, 6> reply_frames = {
      "message_start", "content_block_start", "content_block_delta",
      "content_block_stop", "message_delta", "error"};
  if (unreadable_frame_) return;
  const std::string_view name = frame.event.value_or("");
  if (std::ranges::find(reply_frames, name) == reply_frames.end()) return;
  if (read_outside_json(frame.data)) return;
  unreadable_frame_ = std::string(name);
}

std::vector<StreamEvent> read_sse_events(std::string_view body,
                                         const SseDiagnosticSink& diagnostics) {
  SseEventReader reader(diagnostics);
  const std::span<StreamEvent> events = reader.feed(body);
  return {std::make_move_iterator(events.begin()), std::make_move_iterator(events.end())};
}

}  // namespace loomi::model_api

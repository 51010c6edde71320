#include "loomi/model_api/sse_event_reader.hpp"

#include <iterator>
#include <utility>

namespace loomi::model_api {

SseEventReader::SseEventReader(SseDiagnosticSink diagnostics)
    : diagnostics_(std::move(diagnostics)) {}

std::span<StreamEvent> SseEventReader::feed(std::string_view bytes) {
  events_.clear();
  // A frame usually arrives whole within one piece and is read straight from it; the parser
  // copies only what must wait for the next piece.
  splitter_.feed(bytes, [&](std::string_view line) {
    if (auto frame = parser_.feed_line_in_place(line))
      append_frame_event(*frame, events_, diagnostics_);
  });
  parser_.keep_lines();
  return events_;
}

std::vector<StreamEvent> read_sse_events(std::string_view body,
                                         const SseDiagnosticSink& diagnostics) {
  SseEventReader reader(diagnostics);
  const std::span<StreamEvent> events = reader.feed(body);
  return {std::make_move_iterator(events.begin()), std::make_move_iterator(events.end())};
}

}  // namespace loomi::model_api

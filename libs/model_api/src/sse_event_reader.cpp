#include "loomi/model_api/sse_event_reader.hpp"

#include <utility>

namespace loomi::model_api {

SseEventReader::SseEventReader(SseDiagnosticSink diagnostics)
    : diagnostics_(std::move(diagnostics)) {}

std::vector<StreamEvent> SseEventReader::feed(std::string_view bytes) {
  std::vector<StreamEvent> events;
  splitter_.feed(bytes, [&](std::string_view line) {
    if (auto frame = parser_.feed_line(line)) {
      if (auto event = frame_to_event(*frame, diagnostics_)) events.push_back(std::move(*event));
    }
  });
  return events;
}

std::vector<StreamEvent> read_sse_events(std::string_view body,
                                         const SseDiagnosticSink& diagnostics) {
  SseEventReader reader(diagnostics);
  return reader.feed(body);
}

}  // namespace loomi::model_api

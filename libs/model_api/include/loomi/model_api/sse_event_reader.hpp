#pragma once

// The whole road from the bytes of a streamed reply to typed events: UTF-8 decoding across
// pieces, line splitting, framing and conversion. One reader per reply. Each piece is handled
// as soon as it is fed: a frame whose closing empty line has arrived never waits for more.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "loomi/model_api/frame_to_event.hpp"
#include "loomi/model_api/sse_line_parser.hpp"
#include "loomi/model_api/sse_line_splitter.hpp"
#include "loomi/model_api/stream_event.hpp"

namespace loomi::model_api {

class SseEventReader {
 public:
  explicit SseEventReader(SseDiagnosticSink diagnostics = {});

  // The events completed by this piece of the body, in order, held by the reader until the next
  // call (the caller may move them out). When the body ends, whatever is still incomplete (a
  // line without its line feed, a frame without its empty line) is dropped by simply not feeding
  // more.
  std::span<StreamEvent> feed(std::string_view bytes);

  // See SseLineSplitter::scanned_bytes.
  std::size_t scanned_bytes() const { return splitter_.scanned_bytes(); }

  // The name of the first frame of the reply's own kinds (message_start, content_block_delta,
  // ...) whose data was not JSON, once one came. Such a frame gives no event, like any frame
  // that cannot be used; it is named here because it means part of the reply was lost, which a
  // reader of the whole reply must not pass over as a complete answer. From that frame on the
  // reader gives no more events.
  const std::optional<std::string>& unreadable_frame() const { return unreadable_frame_; }

 private:
  void note_if_unreadable(const SseFrameView& frame);

  std::optional<std::string> unreadable_frame_;
  SseDiagnosticSink diagnostics_;
  SseLineSplitter splitter_;
  SseLineParser parser_;
  std::vector<StreamEvent> events_;
};

// Every event of a complete body given at once; an entry point for fuzzing and tests.
std::vector<StreamEvent> read_sse_events(std::string_view body,
                                         const SseDiagnosticSink& diagnostics = {});

}  // namespace loomi::model_api

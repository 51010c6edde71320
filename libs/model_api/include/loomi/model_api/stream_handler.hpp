#pragma once

// A caller's look at every event of a reply as the background reader takes it from the body,
// before the event is queued for the receiver.

#include "loomi/model_api/stream_event.hpp"

namespace loomi::model_api {

// Called from the background reader's thread, one event at a time; implementations must be
// safe to call from there. Not called for the "stream_error" event the client adds itself.
class StreamHandler {
 public:
  virtual ~StreamHandler() = default;
  virtual void on_event(const StreamEvent& event) = 0;
};

// For callers that read everything from the receiver.
class NullStreamHandler final : public StreamHandler {
 public:
  void on_event(const StreamEvent&) override {}
};

}  // namespace loomi::model_api

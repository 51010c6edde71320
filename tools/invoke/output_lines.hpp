#pragma once

// The runner's standard output: one JSON value per line, written whole and flushed at once, so
// that a driver reading line by line sees each event and answer as it happens. Events come from
// the runtime's threads while answers come from the main thread; one lock keeps lines whole.

#include <expected>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

#include "app/command_registry.hpp"
#include "loomi/json/json.hpp"
#include "platform/event_sink.hpp"

namespace loomi::invoke {

class OutputLines final : public platform::EventSink {
 public:
  explicit OutputLines(std::ostream& out) : out_(out) {}

  // {"event": NAME, "payload": ...}
  std::expected<void, std::string> emit(std::string_view event, const Json& payload) override;
  // {"ok": RESULT} or {"error": MESSAGE}
  void outcome(const app::CommandOutcome& outcome);
  void line(const Json& value);

 private:
  std::mutex mutex_;
  std::ostream& out_;
};

}  // namespace loomi::invoke

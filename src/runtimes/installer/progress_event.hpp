#pragma once

// The progress of an installation, one line of text per event, sent to every listener of the
// application. A listener that cannot take it is skipped: the installation goes on.

#include <string>
#include <string_view>

#include "platform/event_sink.hpp"

namespace loomi::runtimes::installer {

inline constexpr std::string_view progress_event_name = "local-llm-install-progress";

inline void emit_progress(platform::EventSink& events, std::string_view line) {
  platform::emit_to_all(events, progress_event_name, Json(std::string(line)));
}

}  // namespace loomi::runtimes::installer

/*
 * Wraps each event or outcome in a JSON object and passes it to line(), the one place that writes
 * to the stream.
 */
#include "output_lines.hpp"

namespace loomi::invoke {

std::expected<void, std::string> OutputLines::emit(std::string_view event, const Json& payload) {
  Json value = Json::object();
  value["event"] = event;
  value["payload"] = payload;
  line(value);
  return {};
}

void OutputLines::outcome(const app::CommandOutcome& outcome) {
  Json value = Json::object();
  if (outcome) {
    value["ok"] = *outcome;
  } else {
    value["error"] = outcome.error();
  }
  line(value);
}

void OutputLines::line(const Json& value) {
  // Rendered before the lock is taken, so other threads wait only for the write.
  const std::string text = to_json_text(value);
  std::lock_guard lock(mutex_);
  out_ << text << '\n' << std::flush;
}

}  // namespace loomi::invoke

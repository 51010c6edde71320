/*
 * Fills in the client's callbacks: retry warnings and stream notes go to the log at warn and debug
 * level, and waits go to the platform clock.
 */
#include "engine/client_hooks.hpp"

#include "logging/logging.hpp"

namespace loomi::engine {

model_api::ClientHooks client_hooks(platform::Clock& clock) {
  model_api::ClientHooks hooks;
  hooks.warnings = [](const model_api::RetryWarning& warning) {
    logging::logger(model_api_log_target)
        ->warn("{} status={} attempt={} wait_secs={}", warning.message, warning.status,
               warning.attempt, warning.wait_secs);
  };
  hooks.stream_diagnostics = [](const model_api::SseDiagnostic& diagnostic) {
    logging::logger(model_api_log_target)->debug("{} event={}", diagnostic.message, diagnostic.event);
  };
  // Holds a reference to the clock, which is why the clock must outlive the hooks; the two logging
  // hooks capture nothing.
  hooks.sleep = [&clock](std::chrono::milliseconds duration) { return clock.sleep(duration); };
  return hooks;
}

}  // namespace loomi::engine

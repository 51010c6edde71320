/*
 * Reads a script line by line and finishes each step before reading the next, printing call
 * outcomes and line errors through the same OutputLines. When the input ends, it polls the count
 * of running tasks until that reaches zero or the final wait runs out, which decides the exit
 * code.
 */
#include "script_runner.hpp"

#include <future>
#include <string>
#include <thread>
#include <variant>

#include "script_line.hpp"

namespace loomi::invoke {

namespace {

// Events of running tasks print from the runtime's threads meanwhile.
void pause_for(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

app::CommandOutcome run_call(const app::Router& router, const ScriptCall& call) {
  std::promise<app::CommandOutcome> answer;
  auto answered = answer.get_future();
  // Makes the callback a blocking call: get() waits for the value with no deadline of its own, as
  // final_wait applies only after the input ends.
  router.dispatch(call.command, call.args, [&answer](app::CommandOutcome outcome) {
    answer.set_value(std::move(outcome));
  });
  return answered.get();
}

bool wait_until_idle(const ScriptOptions& options) {
  const auto deadline = std::chrono::steady_clock::now() + options.final_wait;
  // The count is checked before the clock, so a final_wait of zero still succeeds when nothing is
  // running.
  while (options.running_tasks() > 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    pause_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace

int run_script(std::istream& input, const app::Router& router, OutputLines& output,
               std::ostream& diagnostics, const ScriptOptions& options) {
  std::string line;
  for (std::size_t number = 1; std::getline(input, line); ++number) {
    if (line.ends_with('\r')) line.pop_back();
    auto step = read_script_line(line);
    if (!step) {
      output.outcome(std::unexpected("line " + std::to_string(number) + " " + step.error()));
      continue;
    }
    if (const auto* call = std::get_if<ScriptCall>(&*step)) {
      output.outcome(run_call(router, *call));
    } else if (const auto* wait = std::get_if<ScriptWait>(&*step)) {
      pause_for(wait->duration);
    }
  }
  if (!wait_until_idle(options)) {
    diagnostics << options.running_tasks() << " task(s) still running after "
                << options.final_wait.count() << " ms; giving up on them\n";
    return 1;
  }
  return 0;
}

}  // namespace loomi::invoke

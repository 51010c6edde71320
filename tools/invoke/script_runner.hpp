#pragma once

// The runner's script mode: the lines of a script run one after another in one process with one
// core, each once the previous one has answered, so a driver can read an answer (a query_id,
// say) before it writes the next line. Input is taken line by line as it arrives.

#include <chrono>
#include <functional>
#include <istream>
#include <ostream>

#include "app/router.hpp"
#include "output_lines.hpp"

namespace loomi::invoke {

struct ScriptOptions {
  // How many tasks (streams of direct queries) are still running.
  std::function<std::size_t()> running_tasks;
  // At the end of input, how long running tasks may take before the runner gives up on them.
  std::chrono::milliseconds final_wait{std::chrono::seconds(30)};
};

// 0 once the input has ended and no task is left running; 1 when tasks were still running
// after the final wait (noted on `diagnostics`). A command that fails, or a line that is not a
// step, answers {"error": ...} and the script goes on.
int run_script(std::istream& input, const app::Router& router, OutputLines& output,
               std::ostream& diagnostics, const ScriptOptions& options);

}  // namespace loomi::invoke

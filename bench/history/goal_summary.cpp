/*
 * Runs pass through to the console table first; those with a p95_ms counter and a matching goal
 * are kept until Finalize prints them below it.
 */
#include "goal_summary.hpp"

#include <cstdio>

namespace loomi::bench {

void GoalSummaryReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const auto& run : runs) {
    const auto p95 = run.counters.find("p95_ms");
    if (p95 == run.counters.end()) continue;
    const auto name = run.run_name.function_name;
    for (const auto& goal : goals_) {
      // Matches only at the start of the name, and the first goal that fits wins.
      if (name.rfind(goal.name_prefix, 0) == 0) {
        measured_.push_back({name, p95->second.value, goal.p95_ms});
        break;
      }
    }
  }
}

void GoalSummaryReporter::Finalize() {
  ConsoleReporter::Finalize();
  if (measured_.empty()) return;
  std::printf("\n%-36s %10s %10s %8s\n", "against its goal", "p95 ms", "goal ms", "ratio");
  for (const auto& figure : measured_) {
    // Below 1.00x meets the goal; exactly 30 ms against 30 counts as missed.
    std::printf("%-36s %10.2f %10.0f %7.2fx%s\n", figure.name.c_str(), figure.p95_ms, figure.goal_ms,
                figure.p95_ms / figure.goal_ms, figure.p95_ms < figure.goal_ms ? "" : "  missed");
  }
  std::fflush(stdout);
}

}  // namespace loomi::bench

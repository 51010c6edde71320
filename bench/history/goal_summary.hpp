#pragma once

// Prints the table as Google Benchmark does, then one line per benchmark that has a goal: its 95th
// percentile next to the goal and their ratio, so the verdict is the last thing on the screen.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace loomi::bench {

struct LatencyGoal {
  std::string name_prefix;  // "search/" covers every search
  double p95_ms;
};

class GoalSummaryReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal: a table written to a file stays plain text.
  GoalSummaryReporter(std::vector<LatencyGoal> goals, bool colour)
      : ConsoleReporter(colour ? OO_ColorTabular : OO_Tabular), goals_(std::move(goals)) {}

  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  struct Measured {
    std::string name;
    double p95_ms;
    double goal_ms;
  };

  std::vector<LatencyGoal> goals_;
  std::vector<Measured> measured_;
};

}  // namespace loomi::bench

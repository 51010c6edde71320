#pragma once

// Times each iteration of a benchmark on its own, so that the table can show the slow tail
// (95th percentile, worst) and not only the mean that Google Benchmark prints.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace loomi::bench {

class Latencies {
 public:
  template <class Work>
  void time(Work&& work) {
    const auto started = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - started;
    milliseconds_.push_back(elapsed.count());
  }

  // Adds p50_ms, p95_ms and max_ms to the benchmark's row.
  void report(benchmark::State& state) {
    if (milliseconds_.empty()) return;
    std::sort(milliseconds_.begin(), milliseconds_.end());
    state.counters["p50_ms"] = at(0.50);
    state.counters["p95_ms"] = at(0.95);
    state.counters["max_ms"] = milliseconds_.back();
  }

 private:
  // The nearest-rank percentile.
  double at(double fraction) const {
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(milliseconds_.size())));
    return milliseconds_[std::clamp<std::size_t>(rank, 1, milliseconds_.size()) - 1];
  }

  std::vector<double> milliseconds_;
};

}  // namespace loomi::bench

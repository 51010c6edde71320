#pragma once

// Byte throughput of a benchmark, in decimal megabytes per second as a column of its own (the
// library's bytes_per_second column counts in binary units).

#include <benchmark/benchmark.h>

#include <cstddef>

namespace loomi::bench {

inline void count_bytes(benchmark::State& state, std::size_t bytes_per_iteration) {
  const double bytes = static_cast<double>(bytes_per_iteration) *
                       static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
}

}  // namespace loomi::bench

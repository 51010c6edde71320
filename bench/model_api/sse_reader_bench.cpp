// Throughput of the event-stream reader on a realistic streamed reply, fed in network pieces of
// 1,460 bytes (one TCP segment) and 16 KiB (one large read), and the cost of one long line fed in
// 1,460-byte pieces at 2 and 8 MiB: a reader whose work is linear in the body takes about four
// times as long for the larger. The main prints that ratio after the table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "event_stream_bodies.hpp"
#include "loomi/model_api/sse_event_reader.hpp"
#include "throughput.hpp"

namespace loomi::bench {
namespace {

constexpr std::size_t reply_deltas = 20'000;  // about 2.7 MB of body

void read_in_pieces(benchmark::State& state, const std::string& body, std::size_t piece_size) {
  const auto pieces = pieces_of(body, piece_size);
  std::size_t events = 0;
  for (auto _ : state) {
    model_api::SseEventReader reader;
    for (const std::string_view piece : pieces) events += reader.feed(piece).size();
    benchmark::DoNotOptimize(events);
  }
  state.counters["events"] = static_cast<double>(events / state.iterations());
  count_bytes(state, body.size());
}

void reader_realistic_reply(benchmark::State& state) {
  static const std::string body = realistic_reply(reply_deltas);
  read_in_pieces(state, body, static_cast<std::size_t>(state.range(0)));
}
BENCHMARK(reader_realistic_reply)->Arg(1460)->Arg(16 * 1024)->Unit(benchmark::kMillisecond);

void reader_one_long_line(benchmark::State& state) {
  const std::string body = one_long_line(static_cast<std::size_t>(state.range(0)) << 20);
  read_in_pieces(state, body, 1460);
}
BENCHMARK(reader_one_long_line)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);

// Prints the table as usual and keeps the fastest time per iteration of each long-line size.
class LongLineReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      if (run.run_type != Run::RT_Iteration || !name.starts_with("reader_one_long_line/")) continue;
      const double seconds = run.GetAdjustedRealTime();
      auto [found, added] = fastest.emplace(name, seconds);
      if (!added && seconds < found->second) found->second = seconds;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> fastest;
};

}  // namespace
}  // namespace loomi::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  loomi::bench::LongLineReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto two = reporter.fastest.find("reader_one_long_line/2");
  const auto eight = reporter.fastest.find("reader_one_long_line/8");
  if (two != reporter.fastest.end() && eight != reporter.fastest.end()) {
    std::printf("one long line, 8 MiB / 2 MiB time: %.2f (linear is 4)\n",
                eight->second / two->second);
  }
  return 0;
}

// Where the reader's time goes on the realistic reply in 1,460-byte pieces: each stage of its
// road run alone, on the same bytes, so the figures compare with the whole reader's
// (reader_realistic_reply/1460). Stages: UTF-8 decoding; decoding and line splitting; those plus
// framing; then, on frames cut beforehand, the JSON reading of their data alone and the whole
// conversion of frames to events (JSON reading included). The same split for the long line, at 2
// and 8 MiB, shows which stage bends the 8 MiB / 2 MiB ratio away from 4.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "event_stream_bodies.hpp"
#include "loomi/model_api/frame_to_event.hpp"
#include "loomi/model_api/outside_json.hpp"
#include "loomi/model_api/sse_line_parser.hpp"
#include "loomi/model_api/sse_line_splitter.hpp"
#include "loomi/model_api/utf8_stream_decoder.hpp"
#include "throughput.hpp"

namespace loomi::bench {
namespace {

const std::string& reply() {
  static const std::string body = realistic_reply(20'000);
  return body;
}

void stage_utf8_decode(benchmark::State& state) {
  const auto pieces = pieces_of(reply(), 1460);
  std::string out;
  for (auto _ : state) {
    model_api::Utf8StreamDecoder decoder;
    for (const std::string_view piece : pieces) {
      out.clear();
      decoder.decode(piece, out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  count_bytes(state, reply().size());
}
BENCHMARK(stage_utf8_decode)->Unit(benchmark::kMillisecond);

void stage_split_lines(benchmark::State& state) {
  const auto pieces = pieces_of(reply(), 1460);
  std::size_t lines = 0;
  for (auto _ : state) {
    model_api::SseLineSplitter splitter;
    for (const std::string_view piece : pieces) {
      splitter.feed(piece, [&](std::string_view) { ++lines; });
    }
    benchmark::DoNotOptimize(lines);
  }
  count_bytes(state, reply().size());
}
BENCHMARK(stage_split_lines)->Unit(benchmark::kMillisecond);

void stage_split_and_frame(benchmark::State& state) {
  const auto pieces = pieces_of(reply(), 1460);
  std::size_t frames = 0;
  for (auto _ : state) {
    model_api::SseLineSplitter splitter;
    model_api::SseLineParser parser;
    for (const std::string_view piece : pieces) {
      splitter.feed(piece, [&](std::string_view line) {
        if (parser.feed_line_in_place(line)) ++frames;
      });
      parser.keep_lines();
    }
    benchmark::DoNotOptimize(frames);
  }
  count_bytes(state, reply().size());
}
BENCHMARK(stage_split_and_frame)->Unit(benchmark::kMillisecond);

std::vector<model_api::SseFrame> frames_of_reply() {
  std::vector<model_api::SseFrame> frames;
  model_api::SseLineSplitter splitter;
  model_api::SseLineParser parser;
  splitter.feed(reply(), [&](std::string_view line) {
    if (auto frame = parser.feed_line(line)) frames.push_back(std::move(*frame));
  });
  return frames;
}

void stage_json_of_data(benchmark::State& state) {
  const auto frames = frames_of_reply();
  for (auto _ : state) {
    for (const auto& frame : frames) benchmark::DoNotOptimize(model_api::read_outside_json(frame.data));
  }
  count_bytes(state, reply().size());
}
BENCHMARK(stage_json_of_data)->Unit(benchmark::kMillisecond);

void stage_frames_to_events(benchmark::State& state) {
  const auto frames = frames_of_reply();
  for (auto _ : state) {
    for (const auto& frame : frames) benchmark::DoNotOptimize(model_api::frame_to_event(frame));
  }
  count_bytes(state, reply().size());
}
BENCHMARK(stage_frames_to_events)->Unit(benchmark::kMillisecond);

void long_line_split_and_frame(benchmark::State& state) {
  const std::string body = one_long_line(static_cast<std::size_t>(state.range(0)) << 20);
  const auto pieces = pieces_of(body, 1460);
  std::size_t frames = 0;
  for (auto _ : state) {
    model_api::SseLineSplitter splitter;
    model_api::SseLineParser parser;
    for (const std::string_view piece : pieces) {
      splitter.feed(piece, [&](std::string_view line) {
        if (parser.feed_line_in_place(line)) ++frames;
      });
      parser.keep_lines();
    }
    benchmark::DoNotOptimize(frames);
  }
  count_bytes(state, body.size());
}
BENCHMARK(long_line_split_and_frame)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);

void long_line_frame_to_event(benchmark::State& state) {
  const std::string body = one_long_line(static_cast<std::size_t>(state.range(0)) << 20);
  const model_api::SseFrame frame{"content_block_delta", body.substr(body.find('{'))};
  for (auto _ : state) benchmark::DoNotOptimize(model_api::frame_to_event(frame));
  count_bytes(state, body.size());
}
BENCHMARK(long_line_frame_to_event)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace loomi::bench

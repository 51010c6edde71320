#include "history_benchmarks.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <map>
#include <string_view>

#include "latency.hpp"
#include "seeded_random.hpp"
#include "text_corpus.hpp"

namespace loomi::bench {
namespace {

struct SearchCase {
  std::string_view name;
  std::string_view query;
  benchmark::IterationCount iterations = 100;
};

// The three the table asks for first, then the harder cases the design names: text without
// spaces between words, a term found nowhere, and terms too short for the trigram index.
constexpr std::array<SearchCase, 7> search_cases{{
    {"word", "deadlock"},
    {"phrase", "connection pool"},
    {"identifier", "std::expected"},
    {"cjk", "连接池"},
    {"no_hit", "kubernetes"},
    {"short_terms", "if ok"},
    {"short_terms_no_hit", "zq", 5},  // reads every message: about a second each
}};

template <class Answer>
bool failed(benchmark::State& state, const Answer& answer) {
  if (answer) return false;
  state.SkipWithError(answer.error().c_str());
  return true;
}

void list_first_page(benchmark::State& state, OpenHistory& history) {
  Latencies latencies;
  for (auto _ : state) {
    std::expected<Json, std::string> page;
    latencies.time([&] { page = history.store.list(std::nullopt, 0, 50); });
    if (failed(state, page)) return;
    benchmark::DoNotOptimize(page);
    state.counters["total"] = (*page)["total"].get<double>();
  }
  latencies.report(state);
}

void list_title_filter(benchmark::State& state, OpenHistory& history) {
  Latencies latencies;
  for (auto _ : state) {
    std::expected<Json, std::string> page;
    latencies.time([&] { page = history.store.list(std::string("router"), 0, 50); });
    if (failed(state, page)) return;
    state.counters["matching"] = (*page)["matching"].get<double>();
  }
  latencies.report(state);
}

void search(benchmark::State& state, OpenHistory& history, std::string_view query) {
  Latencies latencies;
  for (auto _ : state) {
    std::expected<Json, std::string> hits;
    latencies.time([&] { hits = history.store.search(query, 50); });
    if (failed(state, hits)) return;
    state.counters["hits"] = static_cast<double>((*hits)["hits"].size());
  }
  latencies.report(state);
}

// A finished reply appended to one of the newest conversations, as the page saves it when a
// stream completes; the conversations take turns.
void save_finished_message(benchmark::State& state, OpenHistory& history) {
  SeededRandom random(7);
  std::vector<history::HistoryMessage> replies(64);
  for (auto& reply : replies) {
    reply.role = "assistant";
    reply.content = assistant_reply(random);
    reply.query_id = "q-bench";
  }
  std::map<std::string, std::uint32_t> counts;
  Latencies latencies;
  std::size_t turn = 0;
  for (auto _ : state) {
    const auto& id = history.newest_ids[turn % history.newest_ids.size()];
    const auto& reply = replies[turn % replies.size()];
    ++turn;
    if (!counts.contains(id)) {
      auto opened = history.store.open_conversation(id);
      if (failed(state, opened)) return;
      counts[id] = static_cast<std::uint32_t>((*opened)["messages"].size());
    }
    std::expected<Json, std::string> saved;
    latencies.time([&] { saved = history.store.save_messages(id, counts[id], {&reply, 1}, ++history.now_ms); });
    if (failed(state, saved)) return;
    ++counts[id];
  }
  latencies.report(state);
}

// A reply still streaming, written again at the same position a little longer each time, as the
// page's checkpoints do; a new reply starts once one reaches 8 KiB.
void save_streaming_checkpoint(benchmark::State& state, OpenHistory& history) {
  SeededRandom random(11);
  const auto& id = history.newest_ids.front();
  auto opened = history.store.open_conversation(id);
  if (failed(state, opened)) return;
  auto position = static_cast<std::uint32_t>((*opened)["messages"].size());
  std::string full = assistant_reply(random);
  history::HistoryMessage reply{.role = "assistant", .content = "", .query_id = "q-stream", .status = "partial"};
  Latencies latencies;
  for (auto _ : state) {
    if (reply.content.size() >= full.size()) {
      ++position;
      full = assistant_reply(random);
      reply.content.clear();
    }
    const auto shown = reply.content.size() + 400;
    reply.content = full;
    cut_utf8(reply.content, shown);
    std::expected<Json, std::string> saved;
    latencies.time([&] { saved = history.store.save_messages(id, position, {&reply, 1}, ++history.now_ms); });
    if (failed(state, saved)) return;
  }
  latencies.report(state);
}

void open_long_conversation(benchmark::State& state, OpenHistory& history) {
  Latencies latencies;
  for (auto _ : state) {
    std::expected<Json, std::string> thread;
    latencies.time([&] { thread = history.store.open_conversation(history.long_conversation_id); });
    if (failed(state, thread)) return;
    state.counters["messages"] = static_cast<double>((*thread)["messages"].size());
  }
  latencies.report(state);
}

// What the first history command of a session pays: opening the file (schema check, pragmas)
// and reading the sidebar's first page. The lock is left out: the benchmarks' own store holds it.
void open_file_and_list(benchmark::State& state, OpenHistory& history) {
  Latencies latencies;
  for (auto _ : state) {
    std::expected<Json, std::string> page;
    latencies.time([&] {
      auto store = history::HistoryStore::open({.file = history.file, .take_lock = false}, history.now_ms);
      page = store.list(std::nullopt, 0, 50);
    });
    if (failed(state, page)) return;
  }
  latencies.report(state);
}

}  // namespace

void register_history_benchmarks(OpenHistory& history) {
  using Body = void (*)(benchmark::State&, OpenHistory&);
  const auto add = [&history](const std::string& name, Body body, benchmark::IterationCount iterations) {
    benchmark::RegisterBenchmark(name.c_str(), [&history, body](benchmark::State& state) { body(state, history); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(iterations);
  };
  add("list_first_page", list_first_page, 200);
  add("list_title_filter", list_title_filter, 100);
  for (const auto& [name, query, iterations] : search_cases) {
    benchmark::RegisterBenchmark(("search/" + std::string(name)).c_str(),
                                 [&history, query](benchmark::State& state) { search(state, history, query); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(iterations);
  }
  add("save_finished_message", save_finished_message, 1000);
  add("save_streaming_checkpoint", save_streaming_checkpoint, 1000);
  add("open_long_conversation", open_long_conversation, 100);
  add("open_file_and_list", open_file_and_list, 20);
}

}  // namespace loomi::bench

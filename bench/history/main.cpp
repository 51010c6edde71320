// bench-history: the history store on a large generated history (see bench/README.md).
//
//   bench-history [--seed=N] [--conversations=N] [--messages=N] [--cache-folder=DIR]
//                 [Google Benchmark flags]
//   bench-history --cached-file                    builds the history if needed, prints its file
//   bench-history --local-storage-json=FILE [--local-storage-bytes=N]
//                                                  the newest threads as the page's old JSON list
//
// The generated file is kept in the cache folder (by default in the build folder) under its
// seed and sizes; each run copies it into a temporary folder and works on the copy.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "goal_summary.hpp"
#include "history_benchmarks.hpp"
#include "history_file.hpp"
#include "history_generator.hpp"
#include "local_storage_json.hpp"

namespace {

using namespace loomi::bench;
namespace fs = std::filesystem;

struct Options {
  HistoryShape shape;
  fs::path cache_folder = LOOMI_BENCH_CACHE_FOLDER;
  bool print_cached_file = false;
  std::optional<fs::path> local_storage_json;
  // 12 MiB, or 12,582,912 bytes.
  std::size_t local_storage_bytes = 12u << 20;
};

// Needs the whole flag followed by "=": "--seed=7" gives "7", while "--seed" and "--seeds=7" give
// nothing and stay in argv for Google Benchmark to judge. "--seed=" gives an empty text, which
// read_number then refuses.
std::optional<std::string_view> value_of(std::string_view argument, std::string_view flag) {
  if (!argument.starts_with(flag) || argument.size() <= flag.size() || argument[flag.size()] != '=') {
    return std::nullopt;
  }
  return argument.substr(flag.size() + 1);
}

// The text must be a number to its last character: "10k" stops at the k and is refused, as are an
// empty text, a value too large for the type and "-1" for an unsigned one.
template <class Number>
bool read_number(std::string_view text, Number& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

// Takes our own flags out of argv, leaving Google Benchmark's.
std::optional<Options> read_options(int& argc, char** argv) {
  Options options;
  // The program name stays first, where Google Benchmark expects it.
  std::vector<char*> rest{argv[0]};
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    bool good = true;
    if (auto value = value_of(argument, "--seed")) {
      // Only the form of the number is checked here; whether the sizes fit together is decided by
      // HistoryPlan::make.
      good = read_number(*value, options.shape.seed);
    } else if (auto conversations = value_of(argument, "--conversations")) {
      good = read_number(*conversations, options.shape.conversations);
    } else if (auto messages = value_of(argument, "--messages")) {
      good = read_number(*messages, options.shape.messages);
    } else if (auto folder = value_of(argument, "--cache-folder")) {
      options.cache_folder = *folder;
    } else if (argument == "--cached-file") {
      options.print_cached_file = true;
    } else if (auto file = value_of(argument, "--local-storage-json")) {
      options.local_storage_json = fs::path(*file);
    } else if (auto bytes = value_of(argument, "--local-storage-bytes")) {
      good = read_number(*bytes, options.local_storage_bytes);
    } else {
      rest.push_back(argv[index]);
    }
    if (!good) {
      std::fprintf(stderr, "bench-history: %s is not a number\n", argv[index]);
      return std::nullopt;
    }
  }
  // The kept arguments are never more than the original ones, so they fit back into argv.
  argc = static_cast<int>(rest.size());
  std::copy(rest.begin(), rest.end(), argv);
  return options;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "bench-history: %s\n", message.c_str());
  return 1;
}

std::uintmax_t size_of(const fs::path& file) {
  std::error_code ignored;
  const auto size = fs::file_size(file, ignored);
  // On failure file_size answers the largest possible value, which would print as an absurd size;
  // 0 stands in for it.
  return ignored ? 0 : size;
}

}  // namespace

int main(int argc, char** argv) {
  // Our own flags must be gone before Initialize takes out the ones it knows, since whatever is
  // left after both is reported as unrecognized. A bad command line exits with 2, failed work with
  // 1.
  auto options = read_options(argc, argv);
  if (!options) return 2;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  auto plan = HistoryPlan::make(options->shape);
  if (!plan) return fail(plan.error());

  // Needs only the plan, so it returns before a store file is built. Standard output carries
  // nothing but the number of threads.
  if (options->local_storage_json) {
    auto threads = write_local_storage_json(*plan, *options->local_storage_json, options->local_storage_bytes);
    if (!threads) return fail(threads.error());
    std::printf("%zu\n", *threads);
    return 0;
  }

  auto cached = cached_history_file(*plan, options->cache_folder);
  if (!cached) return fail(cached.error());
  // Progress of a build goes to standard error, which leaves the path alone on standard output.
  if (options->print_cached_file) {
    std::printf("%s\n", cached->c_str());
    return 0;
  }

  // Declared before the store, and so destroyed after it: the store closes its file before the
  // folder is removed. Keep this order, and leave main by returning, because std::exit would skip
  // both destructors.
  auto folder = TemporaryFolder::make("loomi-bench-history-");
  if (!folder) return fail(folder.error());
  auto copy = copy_history_file(*cached, folder->path());
  if (!copy) return fail(copy.error());

  const auto& newest = plan->conversations().back();
  auto store = loomi::history::HistoryStore::open({.file = *copy}, newest.updated_at);
  if (const auto status = store.status(); status.state != "ready") {
    return fail("the store did not open: " + status.detail.value_or(status.state));
  }
  // Generating from the same plan gives the same id each time, so the ids made here are the ones
  // saved in the file.
  OpenHistory history{store, *copy, plan->generate(plan->long_conversation()).id, {}, newest.updated_at};
  const auto count = plan->conversations().size();
  for (std::size_t back = 1; back <= 20; ++back) {
    // The long conversation is left out so that the saving benchmarks, which run earlier, do not
    // lengthen it before it is measured. With 10,000 conversations it is index 9,996, met at the
    // fourth step, which leaves 19 ids.
    if (count - back != plan->long_conversation()) history.newest_ids.push_back(plan->generate(count - back).id);
  }
  std::printf("history: %zu conversations, %zu messages, seed %llu; the file is %.0f MiB (%s)\n",
              options->shape.conversations, options->shape.messages,
              static_cast<unsigned long long>(options->shape.seed),
              static_cast<double>(size_of(*cached)) / (1 << 20), cached->c_str());
  // Shows the line before the long run starts, even when the output is a pipe or a file and
  // therefore buffered.
  std::fflush(stdout);

  // The registered benchmarks keep a reference to history and run only in RunSpecifiedBenchmarks
  // below, so history and its store must live until then.
  register_history_benchmarks(history);
  // Goals in milliseconds, matched by the start of the benchmark's name. A benchmark without an
  // entry, such as list_title_filter, appears in the table but gets no verdict.
  GoalSummaryReporter reporter({{"list_first_page", 30},
                                {"search/", 50},
                                {"save_finished_message", 2},
                                {"open_long_conversation", 50}},
                               isatty(STDOUT_FILENO) != 0);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

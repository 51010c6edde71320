// Stands in for libFuzzer's own main where libFuzzer cannot be used (clang 14, the one at hand,
// has no std::expected, which the library needs): runs one target on mutations of its saved
// inputs for a bounded time. It takes libFuzzer's flags for the same things, so `make fuzz` reads
// the same either way. Without coverage feedback it does not grow the corpus.
//
// usage: <target>-fuzzer [-max_total_time=SECONDS] [-runs=N] [-seed=N] [-max_len=BYTES]
//                        [-artifact_prefix=PATH] CORPUS_FILE_OR_FOLDER...
//
// An input that breaks a check (an abort) or trips a sanitizer is written to
// ARTIFACT_PREFIX + "crash-<seed>" before the process dies; rerun with the same -seed, or
// replay that file with the target's replay program.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "corpus_files.hpp"
#include "fuzz_target.hpp"
#include "input_mutator.hpp"

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __sanitizer_set_death_callback(void (*callback)());
#endif

namespace {

// The input being run, for the handlers below; they may only make async-signal-safe calls.
const char* current_data = nullptr;
std::size_t current_size = 0;
std::string artifact_path;

void save_current_input() {
  if (current_data == nullptr) return;
  const int file = ::open(artifact_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (file < 0) return;
  std::size_t written = 0;
  while (written < current_size) {
    const ssize_t count = ::write(file, current_data + written, current_size - written);
    if (count <= 0) break;
    written += static_cast<std::size_t>(count);
  }
  ::close(file);
  constexpr std::string_view note = "the failing input is saved as the artifact named above\n";
  (void)!::write(STDERR_FILENO, note.data(), note.size());
}

void on_abort(int signal_number) {
  save_current_input();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

struct Options {
  double max_total_time = 60;
  std::uint64_t runs = 0;  // 0: until the time is up
  std::uint64_t seed = std::random_device{}();
  std::size_t max_len = 4096;
  std::string artifact_prefix;
  std::vector<std::filesystem::path> corpus;
};

// Fills `options` from the command line; false on a flag it does not know.
bool parse_options(int argc, char** argv, Options& options) {
  for (int at = 1; at < argc; ++at) {
    const std::string_view arg = argv[at];
    auto value_of = [&](std::string_view flag) -> const char* {
      return arg.starts_with(flag) ? argv[at] + flag.size() : nullptr;
    };
    if (const char* value = value_of("-max_total_time=")) {
      options.max_total_time = std::stod(value);
    } else if (const char* runs = value_of("-runs=")) {
      options.runs = std::stoull(runs);
    } else if (const char* seed = value_of("-seed=")) {
      options.seed = std::stoull(seed);
    } else if (const char* max_len = value_of("-max_len=")) {
      options.max_len = std::stoull(max_len);
    } else if (const char* prefix = value_of("-artifact_prefix=")) {
      options.artifact_prefix = prefix;
    } else if (arg.starts_with("-")) {
      std::fprintf(stderr, "unknown flag %s\n", argv[at]);
      return false;
    } else {
      options.corpus.emplace_back(arg);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    if (!parse_options(argc, argv, options)) return 2;
    std::vector<std::string> seeds;
    for (auto& input : loomi::fuzz::read_corpus(options.corpus)) {
      seeds.push_back(std::move(input.bytes));
    }
    if (seeds.empty()) {
      std::fprintf(stderr, "no saved inputs to start from\n");
      return 2;
    }
    artifact_path = options.artifact_prefix + "crash-" + std::to_string(options.seed);
    std::signal(SIGABRT, on_abort);
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(save_current_input);
#endif
    std::fprintf(stderr, "seed %llu, %zu saved inputs, artifact %s\n",
                 static_cast<unsigned long long>(options.seed), seeds.size(),
                 artifact_path.c_str());

    // Every saved input as it is first, then mutations.
    for (const std::string& seed : seeds) {
      current_data = seed.data();
      current_size = seed.size();
      LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size());
    }
    loomi::fuzz::InputMutator mutator(seeds, options.seed, options.max_len);
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::duration<double>(options.max_total_time);
    std::uint64_t runs = 0;
    while (options.runs == 0 ? std::chrono::steady_clock::now() < deadline
                             : runs < options.runs) {
      const std::string input = mutator.next();
      current_data = input.data();
      current_size = input.size();
      LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
      ++runs;
    }
    current_data = nullptr;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%llu runs in %.1f s, no check failed\n", static_cast<unsigned long long>(runs),
                took.count());
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 2;
  }
}

// Runs every saved input of one fuzz target through it once, so the tests replay the corpus
// without libFuzzer. A broken property aborts inside the target; an empty corpus is a failure
// too, since a replay of nothing would pass whatever the readers do.
//
// usage: <target>-replay FILE_OR_FOLDER...

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <vector>

#include "corpus_files.hpp"
#include "fuzz_target.hpp"

int main(int argc, char** argv) {
  try {
    const auto corpus =
        loomi::fuzz::read_corpus(std::vector<std::filesystem::path>(argv + 1, argv + argc));
    if (corpus.empty()) {
      std::fprintf(stderr, "no inputs to replay\n");
      return 1;
    }
    for (const auto& input : corpus) {
      std::fprintf(stderr, "replaying %s\n", input.path.c_str());
      LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.bytes.data()),
                             input.bytes.size());
    }
    std::printf("replayed %zu inputs\n", corpus.size());
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}

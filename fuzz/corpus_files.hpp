#pragma once

// Reading the saved inputs of a fuzz target: every regular file named, or found directly inside a
// folder named, in a stable order.

#include <filesystem>
#include <string>
#include <vector>

namespace loomi::fuzz {

struct CorpusInput {
  std::filesystem::path path;
  std::string bytes;
};

// Throws std::runtime_error naming the path when one cannot be read.
std::vector<CorpusInput> read_corpus(const std::vector<std::filesystem::path>& paths);

}  // namespace loomi::fuzz

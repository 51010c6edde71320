/*
 * Expands the given paths into a list of files, then loads each file whole; one that cannot be
 * opened ends the read with an exception.
 */
#include "corpus_files.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace loomi::fuzz {
namespace {

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::vector<CorpusInput> read_corpus(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::filesystem::path> files;
  for (const auto& path : paths) {
    // A path that does not exist also lands here and fails later, in read_bytes.
    if (!std::filesystem::is_directory(path)) {
      files.push_back(path);
      continue;
    }
    std::vector<std::filesystem::path> inside;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      if (entry.is_regular_file()) inside.push_back(entry.path());
    }
    // directory_iterator promises no order. Sorting each folder by itself keeps the order of the
    // given paths.
    std::sort(inside.begin(), inside.end());
    files.insert(files.end(), inside.begin(), inside.end());
  }
  std::vector<CorpusInput> corpus;
  for (auto& file : files) {
    // Read first, because the next line moves the path out of file.
    std::string bytes = read_bytes(file);
    corpus.push_back({std::move(file), std::move(bytes)});
  }
  return corpus;
}

}  // namespace loomi::fuzz

#pragma once

// The generated history as a store file. Generating and indexing a large history takes minutes,
// so it is built once into a cache folder, named after its shape, and each run works on a copy
// in a temporary folder: the benchmarks that write never change the cached file.

#include <expected>
#include <filesystem>
#include <string>

#include "history_generator.hpp"

namespace loomi::bench {

// The cached store file of this plan, built through the store first when it is not there yet.
std::expected<std::filesystem::path, std::string> cached_history_file(const HistoryPlan& plan,
                                                                      const std::filesystem::path& cache_folder);

// A folder of its own under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
 public:
  static std::expected<TemporaryFolder, std::string> make(std::string_view prefix);
  TemporaryFolder(TemporaryFolder&& other) noexcept;
  TemporaryFolder& operator=(TemporaryFolder&&) = delete;
  ~TemporaryFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit TemporaryFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// Copies the store file (and a write-ahead log beside it, if any) into `folder`, on disk.
std::expected<std::filesystem::path, std::string> copy_history_file(const std::filesystem::path& file,
                                                                    const std::filesystem::path& folder);

}  // namespace loomi::bench

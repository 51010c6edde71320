/*
 * Reads dropped files into memory within a per-file and a per-drop limit. Each path yields one
 * entry, with either its bytes or a reason for refusal, so one bad file does not stop the rest.
 */
#include "platform/dropped_files.hpp"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace loomi::platform {

namespace {

std::optional<std::string> read_at_most(const std::filesystem::path& path, std::uintmax_t limit) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string bytes(limit, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(limit));
  // A file shorter than the limit sets the end and fail flags but not bad; gcount then gives its
  // true length.
  if (file.bad()) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  return bytes;
}

}  // namespace

std::vector<DroppedFile> read_dropped_files(const std::vector<std::string>& paths) {
  std::vector<DroppedFile> files;
  std::uintmax_t total = 0;
  for (const auto& path : paths) {
    DroppedFile file{.name = std::filesystem::path(path).filename().string()};
    std::error_code error;
    // The error_code overload reports a missing path without throwing. Directories and pipes are
    // never opened.
    const bool regular = std::filesystem::is_regular_file(path, error);
    if (regular) file.size = std::filesystem::file_size(path, error);
    if (!regular || error) {
      file.refused = "unreadable";
    } else if (file.size > dropped_file_limit) {
      file.refused = "tooLarge";
    } else if (total + file.size > dropped_total_limit) {
      // Refused files add nothing to the total: after 900 KiB, a file of 150 KiB is refused but a
      // later one of 100 KiB still fits.
      file.refused = "totalTooLarge";
    } else if (auto bytes = read_at_most(path, dropped_file_limit + 1); !bytes) {
      file.refused = "unreadable";
    } else if (bytes->size() > dropped_file_limit) {
      // Grown since it was measured: what was read is what counts.
      file.size = bytes->size();
      file.refused = "tooLarge";
    } else {
      total += bytes->size();
      file.size = bytes->size();
      file.bytes = std::move(*bytes);
    }
    files.push_back(std::move(file));
  }
  return files;
}

}  // namespace loomi::platform

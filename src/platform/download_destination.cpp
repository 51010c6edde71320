/*
 * Turns a suggested download name into a path not yet taken. One function reduces the suggestion
 * to a plain name, the other joins a name to a folder and numbers it until the caller's check
 * finds it free.
 */
#include "platform/download_destination.hpp"

#include <algorithm>

namespace loomi::platform {

std::string download_file_name(std::string_view suggested) {
  // Both separators count, so "a\b/c.txt" gives "c.txt" and "dir/" leaves an empty name.
  if (const auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos) {
    suggested.remove_prefix(slash + 1);
  }
  std::string name;
  for (const char c : suggested) {
    // Unsigned, so that the bytes of UTF-8 letters (0x80 and up) compare as large values and are
    // kept.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) name.push_back(c);
  }
  // True for an empty name as well.
  const bool only_dots = std::ranges::all_of(name, [](char c) { return c == '.'; });
  if (only_dots) return "download";
  return name;
}

std::filesystem::path free_download_path(const std::filesystem::path& folder, const std::string& file_name,
                                         const std::function<bool(const std::filesystem::path&)>& taken) {
  const std::filesystem::path first = folder / file_name;
  if (!taken(first)) return first;
  // "chat.json" becomes "chat (1).json"; a name whose only dot leads it keeps it whole.
  const auto dot = file_name.find_last_of('.');
  // The last dot splits the name: "a.tar.gz" is numbered "a.tar (1).gz", ".profile" becomes
  // ".profile (1)".
  const bool has_extension = dot != std::string::npos && dot != 0;
  const std::string stem = has_extension ? file_name.substr(0, dot) : file_name;
  const std::string extension = has_extension ? file_name.substr(dot) : "";
  for (int number = 1;; ++number) {
    std::filesystem::path candidate = folder / (stem + " (" + std::to_string(number) + ")" + extension);
    if (!taken(candidate)) return candidate;
  }
}

}  // namespace loomi::platform

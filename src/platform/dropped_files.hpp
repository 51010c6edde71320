#pragma once

// Files a person drops on a window from another program reach the page through the shell, not
// through the web view's own drop data (which holds no file contents for a page). The page is told
// each file's name and size, with its bytes when they are small enough to attach.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomi::platform {

// Told to every page after a drop: a list of {"name", "size", "content"?: base64 bytes,
// "refused"?: "tooLarge" | "totalTooLarge" | "unreadable"}.
inline constexpr std::string_view files_dropped_event = "files-dropped";

// The page's own limits on attached files; nothing larger is read from disk.
inline constexpr std::uintmax_t dropped_file_limit = 200 * 1024;
inline constexpr std::uintmax_t dropped_total_limit = 1024 * 1024;

struct DroppedFile {
  std::string name;
  std::uintmax_t size = 0;
  std::optional<std::string> bytes;  // read when within the limits
  std::string refused;               // why not, when not: one of the event's reasons
};

// The files at `paths`, in order: each read whole when it is a regular file within the per-file
// limit and the drop's total so far; nothing more than the limit is ever read of a file.
std::vector<DroppedFile> read_dropped_files(const std::vector<std::string>& paths);

}  // namespace loomi::platform

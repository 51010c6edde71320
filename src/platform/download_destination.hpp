#pragma once

// Where a file the page downloads is saved: the name the page suggests, reduced to a plain file
// name, in the user's downloads folder, numbered when that name is already taken so that no
// earlier file is ever overwritten.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace loomi::platform {

// The last path component of `suggested`, without control characters; "download" when nothing
// usable is left ("", ".", ".." or a name of dots only, which would hide the file).
std::string download_file_name(std::string_view suggested);

// Told to the page when a download has ended: {"fileName": the name it was saved under} or, when
// it could not be written, {"fileName": the name it would have had, "error": why}.
inline constexpr std::string_view download_finished_event = "download-finished";

// `folder`/`file_name`, or the first free of "name (1).ext", "name (2).ext", ... where `taken`
// tells which paths exist.
std::filesystem::path free_download_path(const std::filesystem::path& folder, const std::string& file_name,
                                         const std::function<bool(const std::filesystem::path&)>& taken);

}  // namespace loomi::platform

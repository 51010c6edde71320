/*
 * Looks a program name up in a given PATH: the string is cut into entries, each is joined with the
 * name, and the file system is asked about the candidates in order until an executable one turns
 * up. The entries are views into the caller's string, so that string must outlive them.
 */
#include "runtimes/installer/search_path.hpp"

#include <sys/stat.h>
#include <unistd.h>


namespace loomi::runtimes::installer {

std::vector<std::string_view> path_entries(std::string_view path) {
  std::vector<std::string_view> entries;
  std::size_t start = 0;
  while (true) {
    const std::size_t colon = path.find(':', start);
    if (colon == std::string_view::npos) {
      entries.push_back(path.substr(start));
      return entries;
    }
    entries.push_back(path.substr(start, colon - start));
    start = colon + 1;
  }
}

std::string joined(std::string_view entry, std::string_view name) {
  if (entry.empty()) return std::string(name);
  std::string path(entry);
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

std::optional<std::string> resolve_program(std::string_view name, std::string_view path) {
  if (name.find('/') != std::string_view::npos) return std::string(name);
  std::optional<std::string> first_existing;
  for (const std::string_view entry : path_entries(path)) {
    std::string candidate = joined(entry, name);
    struct stat metadata {};
    // stat follows symbolic links, so a link to a directory is passed over like the directory
    // itself, and a dangling link counts as missing.
    if (::stat(candidate.c_str(), &metadata) != 0 || S_ISDIR(metadata.st_mode)) continue;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (!first_existing) first_existing = std::move(candidate);
  }
  return first_existing;
}

std::string default_search_path() {
  // The size counts the terminating zero: for "/bin:/usr/bin", 13 characters long, it is 14.
  const std::size_t size = ::confstr(_CS_PATH, nullptr, 0);
  if (size == 0) return "/bin:/usr/bin";
  std::string path(size, '\0');
  ::confstr(_CS_PATH, path.data(), size);
  path.resize(size - 1);  // without the terminating zero
  return path;
}

}  // namespace loomi::runtimes::installer

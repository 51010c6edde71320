#pragma once

// Finding a program on a PATH the way the shell does, but over a PATH we are given rather than
// the process's own, so that detection and start agree on which program they mean.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomi::runtimes::installer {

// The entries between the colons, empty ones included (they name the working directory).
std::vector<std::string_view> path_entries(std::string_view path);

// The entry and the name as one path; an empty entry leaves the name as it is.
std::string joined(std::string_view entry, std::string_view name);

// The first entry's file of that name that may be executed; else the first one that exists at
// all, so that starting it reports why it cannot run; nothing when no entry has one. A name
// holding a slash is taken as it is.
std::optional<std::string> resolve_program(std::string_view name, std::string_view path);

// The search path to use when PATH is unset: the system's default one.
std::string default_search_path();

}  // namespace loomi::runtimes::installer

#pragma once

// Starting the installer: a program and its arguments as an array (never a command line a shell
// would read), the application's environment and working directory, standard input shared with
// the application, standard output and standard error each on a pipe of their own.

#include <sys/types.h>

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "runtimes/installer/unique_fd.hpp"

namespace loomi::runtimes::installer {

struct StartedChild {
  pid_t pid = -1;
  UniqueFd stdout_pipe;  // read ends
  UniqueFd stderr_pipe;
};

// `program_path` is the file to run (see search_path.hpp); `arguments` is the whole argument
// vector, the program's name first. Fails with the system's error number.
std::expected<StartedChild, int> start_child(const std::string& program_path,
                                             const std::vector<std::string>& arguments);

// How the child ended: its exit code when it exited, nothing when a signal ended it.
struct ChildEnd {
  std::optional<int> exit_code;
};

// Blocks until the child has ended; fails with the system's error number.
std::expected<ChildEnd, int> wait_for_child(pid_t pid);

}  // namespace loomi::runtimes::installer

#include "runtimes/installer/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace loomi::runtimes::installer {

namespace {

struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;
};

std::expected<Pipe, int> open_pipe() {
  int ends[2];
  // Close-on-exec, so no other program the application starts holds an end open; the copies
  // made onto the child's descriptors 1 and 2 lose the flag.
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(errno);
  return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// The attributes and file actions of one start, released whatever way the start goes.
class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_init(&actions);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
  }

  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
};

}  // namespace

std::expected<StartedChild, int> start_child(const std::string& program_path,
                                             const std::vector<std::string>& arguments) {
  auto out = open_pipe();
  if (!out) return std::unexpected(out.error());
  auto err = open_pipe();
  if (!err) return std::unexpected(err.error());

  SpawnSetup setup;
  int failed = ::posix_spawn_file_actions_adddup2(&setup.actions, out->write_end.get(), STDOUT_FILENO);
  if (failed == 0) {
    failed = ::posix_spawn_file_actions_adddup2(&setup.actions, err->write_end.get(), STDERR_FILENO);
  }
  // The installer starts with no signal blocked, and with a broken pipe ending it as usual even
  // though the application itself ignores that signal.
  sigset_t none;
  sigset_t defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  if (failed == 0) failed = ::posix_spawnattr_setsigmask(&setup.attributes, &none);
  if (failed == 0) failed = ::posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  if (failed == 0) {
    failed = ::posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  if (failed != 0) return std::unexpected(failed);

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  failed = ::posix_spawn(&pid, program_path.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
  if (failed != 0) return std::unexpected(failed);
  // Our copies of the write ends go now: the readers see the end once the child's copies close.
  return StartedChild{.pid = pid, .stdout_pipe = std::move(out->read_end), .stderr_pipe = std::move(err->read_end)};
}

std::expected<ChildEnd, int> wait_for_child(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(errno);
  }
  if (WIFEXITED(status)) return ChildEnd{.exit_code = WEXITSTATUS(status)};
  return ChildEnd{.exit_code = std::nullopt};
}

}  // namespace loomi::runtimes::installer

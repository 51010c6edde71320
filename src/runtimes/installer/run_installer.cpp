/*
 * Runs one installer and collects its end and last lines. The coroutine resolves and starts the
 * program, gives each output pipe to a reader, then suspends while a blocking thread waits for the
 * child and joins the readers. Failures before the start and in the wait come back as text; a
 * nonzero exit code is a normal result.
 */
#include "runtimes/installer/run_installer.hpp"

#include <cerrno>
#include <cstring>
#include <memory>

#include "runtimes/installer/blocking_thread.hpp"
#include "runtimes/installer/child_process.hpp"
#include "runtimes/installer/output_reader.hpp"
#include "runtimes/installer/progress_event.hpp"
#include "runtimes/installer/search_path.hpp"

namespace loomi::runtimes::installer {

namespace {

std::string spawn_failure(const std::string& program, int error) {
  return "Failed to spawn installer (" + program + "): " + std::strerror(error);
}

// What the blocking thread hands back: how the wait went, and both readers' lines.
struct Ended {
  std::expected<ChildEnd, int> end;
  std::vector<std::string> stdout_lines;
  std::vector<std::string> stderr_lines;
};

}  // namespace

boost::asio::awaitable<std::expected<InstallerRun, std::string>> run_installer(
    platform::EventSink& events, std::string search_path, std::vector<std::string> command) {
  const std::string& program = command.front();
  const auto program_path = resolve_program(program, search_path);
  // A name not found on the search path is reported with the same wording as a start the system
  // refused.
  if (!program_path) co_return std::unexpected(spawn_failure(program, ENOENT));
  auto child = start_child(*program_path, command);
  if (!child) co_return std::unexpected(spawn_failure(program, child.error()));

  // Each reader holds the sink itself; lines already sent stay sent whatever happens later.
  const auto send = [&events](const std::string& line) { emit_progress(events, line); };
  // Both readers run before the wait begins: a child blocked on a full pipe would never end. They
  // sit on the heap because their threads hold `this`, so the objects must not move when ownership
  // passes to the lambda.
  auto stdout_reader = std::make_unique<OutputReader>(std::move(child->stdout_pipe), send);
  auto stderr_reader = std::make_unique<OutputReader>(std::move(child->stderr_pipe), send);

  auto wait_and_join = [pid = child->pid, stdout_reader = std::move(stdout_reader),
                        stderr_reader = std::move(stderr_reader)]() mutable {
    // The child is reaped first, then the readers are joined; a join returns once its pipe has
    // reached the end, so the lines include output still in the pipe when the child ended.
    auto end = wait_for_child(pid);
    auto stdout_lines = stdout_reader->join();
    auto stderr_lines = stderr_reader->join();
    return Ended{std::move(end), std::move(stdout_lines), std::move(stderr_lines)};
  };
  Ended ended = co_await on_blocking_thread<Ended>(std::move(wait_and_join));
  if (!ended.end) co_return std::unexpected("Installer wait failed: " + std::string(std::strerror(ended.end.error())));
  co_return InstallerRun{.exit_code = ended.end->exit_code,
                         .stdout_lines = std::move(ended.stdout_lines),
                         .stderr_lines = std::move(ended.stderr_lines)};
}

}  // namespace loomi::runtimes::installer

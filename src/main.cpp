// The desktop application: logging, the core, the shell configuration built on a large-stack
// thread, then the main window and the event loop.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "logging/logging.hpp"
#include "platform/environment.hpp"
#include "platform/gtk/gtk_shell.hpp"
#include "platform/gtk/painting_mode.hpp"
#include "platform/linux/libsecret_store.hpp"
#include "platform/shell_window_manager.hpp"
#include "startup/core.hpp"
#include "startup/large_stack_thread.hpp"
#include "startup/process_environment.hpp"
#include "startup/shell_config.hpp"

namespace {

[[noreturn]] void abort_with(const std::string& message) {
  std::cerr << message << '\n' << std::flush;
  std::abort();
}

}  // namespace

int main() {
  using namespace loomi;
  // Before any thread exists: both change the process environment the web processes inherit.
  // The API keys are taken out of it here and reach the core only through `environment`.
  const auto environment = startup::take_process_environment();
  platform::gtk::prefer_cpu_painting();

  // 1. Logging.
  const auto filter = logging::LogFilter::from_setting(environment.text(logging::filter_variable));
  if (auto installed = logging::install(filter, logging::Destination::standard_output); !installed) {
    abort_with("cannot install logging: " + installed.error());
  }
  const auto log = logging::logger("quorvex_loomi::startup");
  log->debug("logging ready");

  // 2. The application: the shell with its link opener, shared state and the command handler.
  platform::gtk::GtkShell shell({
      .automation_allowed = environment.text("QUORVEX_AUTOMATION") == "1",
      .hardware_acceleration = environment.text("QUORVEX_HARDWARE_ACCELERATION") != "never",
      .opener_record_file = environment.text("QUORVEX_OPENER_RECORD"),
  });
  platform::ShellWindowManager windows(shell);
  startup::Core core(environment, shell, platform::secret_service::make_libsecret_store(), &windows);
  log->debug("core ready");

  // 3. The shell configuration, on a thread with an 8 MiB stack.
  std::optional<std::expected<platform::ShellConfig, std::string>> built;
  if (!startup::run_on_thread_with_stack(startup::context_stack_size,
                                         [&built, &environment] { built = startup::build_shell_config(environment); })) {
    abort_with("unable to create thread with 8MiB stack");
  }
  if (!built || !*built) {
    std::cerr << "the generated context failed during creation: "
              << (built ? built->error() : std::string("no result")) << '\n';
    return 101;
  }

  log->debug("shell configuration ready");
  // 4. The main window and the event loop.
  if (auto ran = shell.run(**built, core.call_handler()); !ran) {
    abort_with("error while running Quorvex: " + ran.error());
  }
  return EXIT_SUCCESS;
}

// The desktop application: logging, the core, the shell context built on a large-stack thread,
// then the main window and the event loop.

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "app/core.hpp"
#include "logging/logging.hpp"
#include "platform/environment.hpp"
#include "platform/gtk/gio_link_opener.hpp"
#include "platform/gtk/gtk_shell.hpp"
#include "platform/gtk/gtk_window_manager.hpp"
#include "platform/gtk/painting_mode.hpp"
#include "platform/gtk/web_views.hpp"
#include "platform/linux/libsecret_store.hpp"
#include "shell/large_stack_thread.hpp"
#include "shell/shell_context.hpp"

namespace {

[[noreturn]] void abort_with(const std::string& message) {
  std::cerr << message << '\n' << std::flush;
  std::abort();
}

std::string app_directory(const char* base, std::string_view identifier) {
  gchar* path = g_build_filename(base, std::string(identifier).c_str(), nullptr);
  std::string result = path;
  g_free(path);
  return result;
}

}  // namespace

int main() {
  using namespace loomi;
  // Before any thread exists: it changes the process environment the web processes inherit.
  platform::gtk::prefer_cpu_painting();
  const platform::ProcessEnvironment environment;

  // 1. Logging.
  const auto filter = logging::LogFilter::from_setting(environment.text(logging::filter_variable));
  if (auto installed = logging::install(filter, logging::Destination::standard_output); !installed) {
    abort_with("cannot install logging: " + installed.error());
  }

  // 2. The application: link opener, shared state and the command handler.
  platform::gtk::GioLinkOpener opener(environment.text("QUORVEX_OPENER_RECORD"));
  platform::gtk::WebViews views;
  platform::gtk::WebEventSink events(views);
  platform::gtk::GtkWindowManager windows;
  app::Core core(environment, events, platform::secret_service::make_libsecret_store(), &windows);

  // 3. The shell context, on a thread with an 8 MiB stack.
  std::optional<std::expected<shell::ShellContext, std::string>> built;
  if (!shell::run_on_thread_with_stack(shell::context_stack_size,
                                       [&built] { built = shell::build_shell_context(); })) {
    abort_with("unable to create thread with 8MiB stack");
  }
  if (!built || !*built) {
    std::cerr << "the generated context failed during creation: "
              << (built ? built->error() : std::string("no result")) << '\n';
    return 101;
  }
  const shell::ShellContext& context = **built;

  // 4. The main window and the event loop.
  platform::gtk::ShellOptions options{
      .data_directory = app_directory(g_get_user_data_dir(), context.identifier),
      .cache_directory = app_directory(g_get_user_cache_dir(), context.identifier),
      .automation_allowed = environment.text("QUORVEX_AUTOMATION") == "1",
      .hardware_acceleration = environment.text("QUORVEX_HARDWARE_ACCELERATION") != "never",
  };
  platform::gtk::GtkShell shell(context, core.router(), opener, views, std::move(options));
  windows.attach(shell);
  if (auto ran = shell.run(); !ran) abort_with("error while running Quorvex: " + ran.error());
  return EXIT_SUCCESS;
}

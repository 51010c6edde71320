/*
 * Answers the two install commands. The Ollama command turns the environment into a method, the
 * method into a command line, and the finished run into a JSON result, sending progress texts on
 * the way. With the script method, the script is first stored in a private file that has to last
 * until the installer has ended. A download that fails still gives a normal answer with success
 * false, while a start or wait that fails makes the command itself fail. The MLX command goes
 * straight to an explanation.
 */
#include "runtimes/installer/install_commands.hpp"

#include <optional>

#include "runtimes/installer/install_addresses.hpp"
#include "runtimes/installer/install_method.hpp"
#include "runtimes/installer/ollama_install_result.hpp"
#include "runtimes/installer/progress_event.hpp"
#include "runtimes/installer/run_installer.hpp"
#include "runtimes/installer/search_path.hpp"

namespace loomi::runtimes::installer {

namespace {

// An empty TMPDIR counts as unset, so both cases give /tmp.
std::string temp_root(const platform::Environment& environment) {
  auto root = environment.text("TMPDIR");
  return root && !root->empty() ? std::move(*root) : std::string("/tmp");
}

// Unlike TMPDIR, an empty PATH is kept as it is. The default stands in when PATH gives no text;
// detect_install_method has then chosen the script, so it serves to find `sh`.
std::string search_path(const platform::Environment& environment) {
  auto path = environment.text("PATH");
  return path ? std::move(*path) : default_search_path();
}

}  // namespace

ScriptSource configured_script_source() {
  return ScriptSource{.url = std::string(ollama_install_script_url), .allow_plain_http = false};
}

boost::asio::awaitable<app::CommandOutcome> run_local_llm_install_ollama(app::CommandContext context,
                                                                         ScriptSource script) {
  const InstallMethod method = detect_install_method(context.environment);
  const std::string_view name = method_name(method);
  auto command = build_install_command(method);
  // The methods without a command, pip_mlx and manual, end here before a progress event is sent.
  if (!command) {
    co_return to_json(nothing_ran(name, "No automatic installer available for this platform. Please visit " +
                                            std::string(ollama_download_page_url)));
  }

  platform::EventSink& events = context.events;
  emit_progress(events, starting_text);

  // Kept until the installer has ended; its file and directory go with it.
  std::optional<DownloadedScript> downloaded;
  if (method == InstallMethod::curl_sh) {
    // Reads script.url, so it has to come before script is moved into the download.
    emit_progress(events, "Downloading the Ollama install script from " + script.url + "\u2026");
    auto executor = context.executor;
    auto root = temp_root(context.environment);
    auto fetched = co_await download_install_script(std::move(executor), std::move(script), std::move(root));
    if (!fetched) {
      // The error text is sent first and moved into the result last; the other way round the event
      // would be empty.
      emit_progress(events, fetched.error());
      emit_progress(events, install_failed_text);
      co_return to_json(nothing_ran(name, std::move(fetched.error())));
    }
    // Moved to the outer variable because `fetched` dies with this block and would delete the file
    // before `sh` could read it.
    downloaded.emplace(std::move(*fetched));
    // Replaces the pipeline from build_install_command: `sh` reads a complete file instead of a
    // download still under way, and the exit code is that of the script's shell.
    command = std::vector<std::string>{"sh", downloaded->path()};
  }

  auto path = search_path(context.environment);
  auto run = co_await run_installer(events, std::move(path), std::move(*command));
  if (!run) co_return std::unexpected(std::move(run.error()));

  // An empty exit code never equals 0, so an installer ended by a signal counts as failed: code 0
  // gives true, code 1 gives false, a signal gives false with a null exit_code.
  const bool success = run->exit_code == 0;
  emit_progress(events, success ? installed_text : install_failed_text);
  co_return to_json(OllamaInstallResult{.success = success,
                                        .method = std::string(name),
                                        .exit_code = run->exit_code,
                                        .stdout_tail = tail_of(run->stdout_lines),
                                        .stderr_tail = tail_of(run->stderr_lines)});
}

boost::asio::awaitable<app::CommandOutcome> run_local_mlx_install() {
  // MLX runs on Apple Silicon only; this build never installs it.
  co_return to_json(nothing_ran("unavailable", "MLX-LM auto-install requires Apple Silicon macOS with pip3. Please visit " +
                                                   std::string(mlx_lm_repository_url)));
}

void register_install_commands(app::CommandRegistry& registry, ScriptSource script) {
  // Not a coroutine itself: it copies the source into the one it starts.
  registry.add_async<>("local_llm_install_ollama", {},
                       [script = std::move(script)](app::CommandContext context) {
                         // Passes a copy, not a move, so the handler can be called again and still
                         // has its address.
                         return run_local_llm_install_ollama(std::move(context), script);
                       });
  registry.add_async<>("local_mlx_install", {},
                       [](app::CommandContext) { return run_local_mlx_install(); });
}

}  // namespace loomi::runtimes::installer

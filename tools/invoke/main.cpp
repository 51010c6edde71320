// quorvex-loomi-invoke COMMAND ['JSON-ARGS' | -]: runs one command through the application's own
// command table and state, with no window. Every event is printed as one JSON line, then the
// outcome as {"ok": RESULT} or {"error": MESSAGE}. Logs go to standard error. With "-" the
// arguments are read from standard input, so a secret among them never shows in the process list.
//
// quorvex-loomi-invoke --script FILE|-: runs a script of commands, one JSON object per line, in
// one process with one state (see script_runner.hpp), so the engine can be driven from outside.

#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <string_view>

#include "command_arguments.hpp"
#include "logging/logging.hpp"
#include "output_lines.hpp"
#include "platform/linux/libsecret_store.hpp"
#include "script_runner.hpp"
#include "startup/core.hpp"
#include "startup/process_environment.hpp"

namespace {

int usage() {
  std::cerr << "usage: quorvex-loomi-invoke COMMAND ['JSON-ARGS' | -]   (- reads JSON-ARGS from standard input)\n"
               "       quorvex-loomi-invoke --script FILE|-             (one {\"command\", \"args\"} per line)\n";
  return 2;
}

void install_logging(const loomi::platform::Environment& environment) {
  const auto filter = loomi::logging::LogFilter::from_setting(
      environment.text(loomi::logging::filter_variable));
  if (!loomi::logging::install(filter, loomi::logging::Destination::standard_error)) std::abort();
}

int run_one_command(const loomi::platform::Environment& environment, std::string_view command,
                    loomi::Json arguments) {
  install_logging(environment);
  loomi::invoke::OutputLines output(std::cout);
  loomi::startup::Core core(environment, output,
                            loomi::platform::secret_service::make_libsecret_store());
  std::promise<loomi::app::CommandOutcome> answer;
  auto answered = answer.get_future();
  core.router().dispatch(command, arguments, [&answer](loomi::app::CommandOutcome outcome) {
    answer.set_value(std::move(outcome));
  });
  const auto outcome = answered.get();
  output.outcome(outcome);
  return outcome ? EXIT_SUCCESS : EXIT_FAILURE;
}

int run_script_file(const loomi::platform::Environment& environment, std::string_view path) {
  std::ifstream file;
  if (path != "-") {
    file.open(std::string(path));
    if (!file) {
      std::cerr << "cannot open script " << path << '\n';
      return 2;
    }
  }
  std::istream& input = path == "-" ? std::cin : file;

  install_logging(environment);
  loomi::invoke::OutputLines output(std::cout);
  loomi::startup::Core core(environment, output,
                            loomi::platform::secret_service::make_libsecret_store());
  const loomi::invoke::ScriptOptions options{
      .running_tasks = [&core] { return core.queries().running_streams(); }};
  return loomi::invoke::run_script(input, core.router(), output, std::cerr, options);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything else, as in the application: the API keys leave the process environment.
  const auto environment = loomi::startup::take_process_environment();
  if (argc < 2 || argc > 3) return usage();
  const std::string_view first = argv[1];
  if (first == "--script") {
    if (argc != 3) return usage();
    return run_script_file(environment, argv[2]);
  }

  loomi::Json arguments = loomi::Json::object();
  if (argc == 3) {
    auto given = loomi::invoke::command_arguments(argv[2], std::cin);
    if (!given) {
      std::cerr << given.error() << '\n';
      return 2;
    }
    arguments = std::move(*given);
  }
  return run_one_command(environment, first, std::move(arguments));
}

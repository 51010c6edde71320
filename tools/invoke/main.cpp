// quorvex-loomi-invoke COMMAND ['JSON-ARGS' | -]: runs one command through the application's own
// command table and state, with no window. Every event is printed as one JSON line, then the
// outcome as {"ok": RESULT} or {"error": MESSAGE}. Logs go to standard error. With "-" the
// arguments are read from standard input, so a secret among them never shows in the process list.

#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <mutex>

#include "command_arguments.hpp"
#include "logging/logging.hpp"
#include "platform/linux/libsecret_store.hpp"
#include "startup/core.hpp"
#include "startup/process_environment.hpp"

namespace {

class PrintingEventSink final : public loomi::platform::EventSink {
 public:
  std::expected<void, std::string> emit(std::string_view event, const loomi::Json& payload) override {
    loomi::Json line = loomi::Json::object();
    line["event"] = event;
    line["payload"] = payload;
    std::lock_guard lock(mutex_);
    std::cout << loomi::to_json_text(line) << '\n' << std::flush;
    return {};
  }

 private:
  std::mutex mutex_;
};

int usage() {
  std::cerr << "usage: quorvex-loomi-invoke COMMAND ['JSON-ARGS' | -]   (- reads JSON-ARGS from standard input)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything else, as in the application: the API keys leave the process environment.
  const auto environment = loomi::startup::take_process_environment();
  if (argc < 2 || argc > 3) return usage();
  loomi::Json arguments = loomi::Json::object();
  if (argc == 3) {
    auto given = loomi::invoke::command_arguments(argv[2], std::cin);
    if (!given) {
      std::cerr << given.error() << '\n';
      return 2;
    }
    arguments = std::move(*given);
  }

  const auto filter = loomi::logging::LogFilter::from_setting(
      environment.text(loomi::logging::filter_variable));
  if (!loomi::logging::install(filter, loomi::logging::Destination::standard_error)) std::abort();

  PrintingEventSink events;
  loomi::startup::Core core(environment, events,
                            loomi::platform::secret_service::make_libsecret_store());
  std::promise<loomi::app::CommandOutcome> answer;
  auto answered = answer.get_future();
  core.router().dispatch(argv[1], arguments, [&answer](loomi::app::CommandOutcome outcome) {
    answer.set_value(std::move(outcome));
  });
  const auto outcome = answered.get();

  loomi::Json line = loomi::Json::object();
  if (outcome) {
    line["ok"] = *outcome;
  } else {
    line["error"] = outcome.error();
  }
  std::cout << loomi::to_json_text(line) << '\n' << std::flush;
  return outcome ? EXIT_SUCCESS : EXIT_FAILURE;
}

// The desktop application's entry point.

#include <cstdlib>
#include <iostream>

#include "app/core.hpp"
#include "app/version.hpp"
#include "logging/logging.hpp"
#include "platform/environment.hpp"

namespace {

// Until the desktop shell exists the core has no window to send events to.
class NoWindows final : public loomi::platform::EventSink {
 public:
  std::expected<void, std::string> emit(std::string_view, const loomi::Json&) override {
    return std::unexpected("no window is open");
  }
};

}  // namespace

int main() {
  const loomi::platform::ProcessEnvironment environment;
  const auto filter = loomi::logging::LogFilter::from_setting(
      environment.text(loomi::logging::filter_variable));
  if (auto installed = loomi::logging::install(filter, loomi::logging::Destination::standard_output);
      !installed) {
    std::cerr << "cannot install logging: " << installed.error() << '\n';
    std::abort();
  }
  const auto log = loomi::logging::logger("quorvex_loomi");

  NoWindows windows;
  loomi::app::Core core(environment, windows);
  log->info("{} {} core ready", loomi::app::product_name, loomi::app::app_version);
  log->info("the desktop window is not part of this build yet; exiting");
  return EXIT_SUCCESS;
}

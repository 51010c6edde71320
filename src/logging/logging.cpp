/*
 * Keeps one process-wide registry of named loggers behind a mutex. A logger requested before
 * install gets a null sink and the level off. install then stores the real sink and filter and
 * reconfigures each registered logger in place, so pointers already handed out start writing
 * without being fetched again.
 */
#include "logging/logging.hpp"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <map>
#include <mutex>

namespace loomi::logging {

namespace {

struct Registry {
  std::mutex mutex;
  bool installed = false;
  std::optional<LogFilter> filter;
  spdlog::sink_ptr sink = std::make_shared<spdlog::sinks::null_sink_mt>();
  // The transparent comparator lets find take a string_view without building a string.
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

spdlog::level::level_enum to_spdlog(Level level) {
  switch (level) {
    case Level::trace:
      return spdlog::level::trace;
    case Level::debug:
      return spdlog::level::debug;
    case Level::info:
      return spdlog::level::info;
    case Level::warn:
      return spdlog::level::warn;
    case Level::error:
      return spdlog::level::err;
    case Level::off:
      return spdlog::level::off;
  }
  return spdlog::level::off;
}

// A logger's level is its target's threshold, so filtering costs one comparison per record.
void configure(Registry& reg, spdlog::logger& log) {
  log.sinks().assign(1, reg.sink);
  log.set_level(reg.filter ? to_spdlog(reg.filter->threshold(log.name())) : spdlog::level::off);
}

}  // namespace

std::expected<void, std::string> install(LogFilter filter, Destination destination) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  if (reg.installed) return std::unexpected("a log writer is already installed");
  spdlog::sink_ptr sink;
  if (destination == Destination::standard_output) {
    sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>();
  } else {
    sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
  }
  // The literal Z in the pattern is true only because the formatter is told to use UTC. Level
  // names shorter than five characters are padded on the right.
  sink->set_formatter(std::make_unique<spdlog::pattern_formatter>(
      "%Y-%m-%dT%H:%M:%S.%fZ %^%-5l%$ %n: %v", spdlog::pattern_time_type::utc));
  reg.sink = std::move(sink);
  reg.filter = std::move(filter);
  reg.installed = true;
  // configure reads the sink and filter from the registry, so both must be stored before this
  // loop.
  for (auto& [target, log] : reg.loggers) configure(reg, *log);

  // Code that logs through spdlog's own functions lands in the same writer under our root target.
  auto root = std::make_shared<spdlog::logger>("quorvex_loomi");
  configure(reg, *root);
  spdlog::set_default_logger(std::move(root));
  return {};
}

std::shared_ptr<spdlog::logger> logger(std::string_view target) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  // Each target has one logger: a repeated call returns the same object, and keeping it in the map
  // is what lets install reach it later.
  if (const auto it = reg.loggers.find(target); it != reg.loggers.end()) return it->second;
  auto log = std::make_shared<spdlog::logger>(std::string(target));
  configure(reg, *log);
  reg.loggers.emplace(std::string(target), log);
  return log;
}

}  // namespace loomi::logging

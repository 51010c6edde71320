#pragma once

// Structured log records with a level and a target, written by one process-wide writer whose
// filter comes from QUORVEX_LOG. Modules log under targets below "quorvex_loomi", which the
// default filter writes at info and above.

#include <spdlog/logger.h>

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "logging/log_filter.hpp"

namespace loomi::logging {

enum class Destination { standard_output, standard_error };

// Installs the writer and routes spdlog's default logger through it. Fails when a writer is
// already installed; the application treats that as fatal.
std::expected<void, std::string> install(LogFilter filter, Destination destination);

// The logger of one target. Before install it writes nothing.
std::shared_ptr<spdlog::logger> logger(std::string_view target);

}  // namespace loomi::logging

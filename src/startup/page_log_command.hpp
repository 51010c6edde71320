#pragma once

// `page_log`: a warning or error the page wrote to its console, kept in the application's log
// under the target quorvex_loomi::page, so a report from a user carries what the page saw.

#include <string>
#include <string_view>

#include "app/command_registry.hpp"

namespace loomi::startup {

// The longest message kept, in bytes; the rest is cut at a character boundary and marked.
inline constexpr std::size_t page_log_message_limit = 4096;

// The message as one log line: line breaks and other control characters written as escapes, so
// a page cannot begin a line of the log that looks like another writer's.
std::string page_log_line(std::string_view message);

void register_page_log_command(app::CommandRegistry& registry);

}  // namespace loomi::startup

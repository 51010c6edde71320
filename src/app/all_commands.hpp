#pragma once

#include "app/command_table.hpp"

namespace loomi::app {

// Every command of the application, each module adding its own.
CommandTable build_command_table();

}  // namespace loomi::app

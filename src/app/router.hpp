#pragma once

// Dispatches a bridge call by exact, case-sensitive command name. Sync commands answer on the
// calling thread before dispatch returns; async commands run as coroutines on the runtime and
// answer from there.

#include <functional>
#include <string_view>

#include "app/command_table.hpp"

namespace loomi::app {

// Answers one call; may be invoked from any thread, exactly once.
using Responder = std::function<void(CommandOutcome)>;

std::string command_not_found_text(std::string_view name);

class Router {
 public:
  Router(const CommandTable& table, CommandContext context)
      : table_(table), context_(std::move(context)) {}

  void dispatch(std::string_view name, const Json& arguments, Responder respond) const;

 private:
  const CommandTable& table_;
  CommandContext context_;
};

}  // namespace loomi::app

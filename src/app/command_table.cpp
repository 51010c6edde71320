#include "app/command_table.hpp"

#include <fmt/format.h>

#include <cstdlib>

namespace loomi::app {

std::string invalid_argument_text(std::string_view command, std::string_view key,
                                  std::string_view reason) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

const Command* CommandTable::find(std::string_view name) const {
  const auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

void CommandTable::add(Command command) {
  std::string name = command.name;
  const auto [it, inserted] = commands_.emplace(std::move(name), std::move(command));
  // Two modules claiming one name is a programming error caught by every test run.
  if (!inserted) std::abort();
}

}  // namespace loomi::app

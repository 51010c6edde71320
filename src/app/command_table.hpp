#pragma once

// The full table of commands the page may call, filled by every feature through the
// CommandRegistry interface at start-up; the router looks commands up here by exact name.

#include <map>
#include <string>
#include <string_view>

#include "app/command_registry.hpp"

namespace loomi::app {

class CommandTable final : public CommandRegistry {
 public:
  const Command* find(std::string_view name) const;
  const std::map<std::string, Command, std::less<>>& commands() const { return commands_; }

 protected:
  void add(Command command) override;

 private:
  std::map<std::string, Command, std::less<>> commands_;
};

}  // namespace loomi::app

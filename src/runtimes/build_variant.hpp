#pragma once

// The build variant: the disk-image build runs unsandboxed; the app-store build runs inside the
// operating system's application sandbox, where child processes and free file access are gone.

#include <optional>
#include <string>
#include <vector>

#include "loomi/json/json.hpp"
#include "platform/environment.hpp"

namespace loomi::app {
class CommandRegistry;
}

namespace loomi::runtimes {

enum class BuildVariant { dmg, mas };
enum class Availability { available, disabled, restricted };

struct ToolCapability {
  std::string name;
  Availability availability;
  std::optional<std::string> reason;
};

struct SandboxInfo {
  BuildVariant variant;
  bool sandboxed;
  std::vector<ToolCapability> tools;
  std::string disabled_tools_prompt;
  bool bash_available;
};

// Sandboxed exactly when APP_SANDBOX_CONTAINER_ID is set to valid Unicode; decided per call.
BuildVariant detect_variant(const platform::Environment& environment);
std::vector<ToolCapability> get_tool_capabilities(BuildVariant variant);
// The text that tells the model which tools it may not use; empty outside the sandbox.
std::string disabled_tools_prompt(const std::vector<ToolCapability>& tools);
SandboxInfo sandbox_info(const platform::Environment& environment);

Json to_json(const ToolCapability& tool);
Json to_json(const SandboxInfo& info);

void register_build_variant_commands(app::CommandRegistry& registry);

}  // namespace loomi::runtimes

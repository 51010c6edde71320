/*
 * Works out from the environment which build is running and what each tool may do in it, and
 * answers this as JSON for the sandbox_info command. The variant is decided first, and the tool
 * list follows from it; the prompt text and the bash flag are then derived from that list. Nothing
 * is cached, so each call goes through the whole path again.
 */
#include "runtimes/build_variant.hpp"

#include <algorithm>

#include "app/command_registry.hpp"

namespace loomi::runtimes {

namespace {

std::string_view variant_text(BuildVariant variant) {
  return variant == BuildVariant::mas ? "Mas" : "Dmg";
}

// These texts go into the JSON answer, so renaming one changes what its readers receive.
std::string_view availability_text(Availability availability) {
  switch (availability) {
    case Availability::available:
      return "Available";
    case Availability::disabled:
      return "Disabled";
    case Availability::restricted:
      return "Restricted";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so a compiler can
  // warn when a new enumerator is not handled.
  return "Available";
}

// The views point at string literals, so the table owns nothing. An entry that is not available
// carries its reason; an available one has none.
struct SandboxedTool {
  std::string_view name;
  Availability availability;
  std::optional<std::string_view> reason;
};

// How each tool fares inside the sandbox; outside it every tool is available.
constexpr SandboxedTool sandboxed_tools[] = {
    {"bash", Availability::disabled,
     "Bash tool disabled in Mac App Store sandbox. Child processes inherit sandbox restrictions."},
    {"file_read", Availability::restricted,
     "File read restricted to user-selected paths via NSOpenPanel."},
    {"file_write", Availability::restricted,
     "File write restricted to user-selected paths and Downloads folder."},
    {"file_edit", Availability::restricted, "File edit restricted to user-selected paths."},
    {"web_search", Availability::available, std::nullopt},
    {"web_fetch", Availability::available, std::nullopt},
    {"grep", Availability::restricted, "Grep restricted to user-selected directories."},
    {"glob", Availability::restricted, "Glob restricted to user-selected directories."},
    {"companion", Availability::available, std::nullopt},
};

// Adds one Markdown line for each tool with the wanted availability, in the order of `tools`, such
// as "- **grep**: Grep restricted to user-selected directories." `missing_reason` fills in for a
// tool without a reason, so no line ends at the colon.
void append_tool_lines(std::string& text, const std::vector<ToolCapability>& tools,
                       Availability wanted, std::string_view missing_reason) {
  for (const auto& tool : tools) {
    if (tool.availability != wanted) continue;
    text += "- **" + tool.name + "**: ";
    text += tool.reason ? std::string_view(*tool.reason) : missing_reason;
    text += '\n';
  }
}

}  // namespace

BuildVariant detect_variant(const platform::Environment& environment) {
  // Only the presence of a text counts; its value is not compared with anything.
  return environment.text("APP_SANDBOX_CONTAINER_ID") ? BuildVariant::mas : BuildVariant::dmg;
}

// Both variants list the same names in table order. The disk-image build drops the reasons
// together with the limits.
std::vector<ToolCapability> get_tool_capabilities(BuildVariant variant) {
  std::vector<ToolCapability> tools;
  for (const auto& tool : sandboxed_tools) {
    if (variant == BuildVariant::dmg) {
      tools.push_back({std::string(tool.name), Availability::available, std::nullopt});
    } else {
      // A string_view does not convert to std::string implicitly, so the reason is copied
      // explicitly, and an absent one stays absent.
      tools.push_back({std::string(tool.name), tool.availability,
                       tool.reason ? std::optional<std::string>(*tool.reason) : std::nullopt});
    }
  }
  return tools;
}

// Each section is written only when some tool needs it, so a list of available tools gives an
// empty text. With the sandbox table, bash alone fills the first section and five tools fill the
// second.
std::string disabled_tools_prompt(const std::vector<ToolCapability>& tools) {
  const auto any = [&](Availability wanted) {
    return std::ranges::any_of(tools, [&](const auto& tool) { return tool.availability == wanted; });
  };
  std::string text;
  if (any(Availability::disabled)) {
    text += "\n\n# Mac App Store Sandbox Restrictions\n";
    text += "The following tools are NOT available in the sandboxed Mac App Store build:\n";
    append_tool_lines(text, tools, Availability::disabled, "Disabled in sandbox");
  }
  if (any(Availability::restricted)) {
    text += "\nThe following tools have restrictions:\n";
    append_tool_lines(text, tools, Availability::restricted, "Restricted in sandbox");
    text +=
        "\nWhen using restricted file tools, the user must first select a folder via the file "
        "picker. Do not attempt to access paths outside the user's selected scope.\n";
  }
  return text;
}

SandboxInfo sandbox_info(const platform::Environment& environment) {
  const BuildVariant variant = detect_variant(environment);
  auto tools = get_tool_capabilities(variant);
  // Only a disabled bash clears the flag; a restricted one, or a list without bash, leaves it
  // true.
  const bool bash_available = std::ranges::none_of(tools, [](const auto& tool) {
    return tool.name == "bash" && tool.availability == Availability::disabled;
  });
  // Has to be built before the return, where `tools` is moved away: braced values are evaluated
  // from left to right.
  std::string prompt = variant == BuildVariant::mas ? disabled_tools_prompt(tools) : std::string();
  return {variant, variant == BuildVariant::mas, std::move(tools), std::move(prompt), bash_available};
}

Json to_json(const ToolCapability& tool) {
  Json object = Json::object();
  object["name"] = tool.name;
  object["availability"] = availability_text(tool.availability);
  // The key is present even without a reason, as null, so a reader can tell "no reason" from a
  // missing field.
  object["reason"] = tool.reason ? Json(*tool.reason) : Json(nullptr);
  return object;
}

Json to_json(const SandboxInfo& info) {
  Json tools = Json::array();
  for (const auto& tool : info.tools) tools.push_back(to_json(tool));
  Json object = Json::object();
  object["variant"] = variant_text(info.variant);
  object["sandboxed"] = info.sandboxed;
  object["tools"] = std::move(tools);
  object["disabled_tools_prompt"] = info.disabled_tools_prompt;
  object["bash_available"] = info.bash_available;
  return object;
}

void register_build_variant_commands(app::CommandRegistry& registry) {
  registry.add_sync("sandbox_info", {}, [](const app::CommandContext& context) -> app::CommandOutcome {
    return to_json(sandbox_info(context.environment));
  });
}

}  // namespace loomi::runtimes

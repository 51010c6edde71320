// What each build variant allows, and the text that tells the model about it.

#include <gtest/gtest.h>

#include "startup/core.hpp"
#include "../app/memory_secret_store.hpp"
#include "../app/test_support.hpp"
#include "runtimes/build_variant.hpp"

namespace loomi::runtimes {
namespace {

using Vars = std::map<std::string, std::string, std::less<>>;

// Compared as one string, so the two leading newlines, the order of tools and the final newline
// all count. Tools that stay available are not mentioned in it.
constexpr const char* expected_mas_prompt =
    "\n\n# Mac App Store Sandbox Restrictions\n"
    "The following tools are NOT available in the sandboxed Mac App Store build:\n"
    "- **bash**: Bash tool disabled in Mac App Store sandbox. Child processes inherit sandbox restrictions.\n"
    "\nThe following tools have restrictions:\n"
    "- **file_read**: File read restricted to user-selected paths via NSOpenPanel.\n"
    "- **file_write**: File write restricted to user-selected paths and Downloads folder.\n"
    "- **file_edit**: File edit restricted to user-selected paths.\n"
    "- **grep**: Grep restricted to user-selected directories.\n"
    "- **glob**: Glob restricted to user-selected directories.\n"
    "\nWhen using restricted file tools, the user must first select a folder via the file picker. "
    "Do not attempt to access paths outside the user's selected scope.\n";

// Builds a whole core for each call, so a run sees only the variables passed to it and nothing
// from the real environment. EXPECT is used because ASSERT returns without a value and does not
// compile in a function that returns one; a failed call is recorded and yields a null Json.
Json run_sandbox_info(Vars vars) {
  platform::MapEnvironment environment(std::move(vars));
  testing::RecordingEventSink events;
  startup::Core core(environment, events, testing::memory_secret_store());
  auto outcome = testing::call(core.router(), "sandbox_info");
  EXPECT_TRUE(outcome.has_value());
  return outcome.value_or(Json());
}

TEST(SandboxInfo, OutsideTheSandboxEveryToolIsAvailable) {
  const Json info = run_sandbox_info({});
  EXPECT_EQ(info["variant"], "Dmg");
  EXPECT_EQ(info["sandboxed"], false);
  EXPECT_EQ(info["disabled_tools_prompt"], "");
  EXPECT_EQ(info["bash_available"], true);
  ASSERT_EQ(info["tools"].size(), 9U);
  std::vector<std::string> names;
  for (const auto& tool : info["tools"]) {
    names.push_back(tool["name"]);
    // Compares the serialized text, which pins the key order and the explicit null reason as well
    // as the values. The name is taken from the tool itself here and is checked against the
    // expected list below.
    EXPECT_EQ(tool.dump(), R"({"name":")" + names.back() + R"(","availability":"Available","reason":null})");
  }
  EXPECT_EQ(names, (std::vector<std::string>{"bash", "file_read", "file_write", "file_edit", "web_search",
                                             "web_fetch", "grep", "glob", "companion"}));
  std::vector<std::string> keys;
  // The keys are expected in this order, which is not alphabetical, so the Json type has to keep
  // the order of insertion.
  for (const auto& [key, value] : info.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"variant", "sandboxed", "tools", "disabled_tools_prompt",
                                            "bash_available"}));
}

TEST(SandboxInfo, InsideTheSandboxToolsAreCutBack) {
  // The empty value is a case of its own: the variable being present is what counts, not what it
  // contains.
  for (const char* container : {"com.quorvex.loomi", ""}) {
    SCOPED_TRACE(container);
    const Json info = run_sandbox_info({{"APP_SANDBOX_CONTAINER_ID", container}});
    EXPECT_EQ(info["variant"], "Mas");
    EXPECT_EQ(info["sandboxed"], true);
    EXPECT_EQ(info["bash_available"], false);
    EXPECT_EQ(info["disabled_tools_prompt"], expected_mas_prompt);
    const auto& tools = info["tools"];
    EXPECT_EQ(tools[0]["availability"], "Disabled");
    // Indexes follow the order pinned in the test above: 4 is web_search, 5 is web_fetch and 8 is
    // companion. The restricted ones below are file_read, file_write, file_edit, grep and glob.
    // Reordering the tools means changing both lists.
    for (int index : {4, 5, 8}) {
      EXPECT_EQ(tools[index]["availability"], "Available");
      EXPECT_TRUE(tools[index]["reason"].is_null());
    }
    for (int index : {1, 2, 3, 6, 7}) EXPECT_EQ(tools[index]["availability"], "Restricted");
  }
  // A value that is not Unicode counts as unset.
  EXPECT_EQ(run_sandbox_info({{"APP_SANDBOX_CONTAINER_ID", "\xff"}})["variant"], "Dmg");
}

TEST(SandboxInfo, PromptUsesFallbackReasonsAndSkipsEmptySections) {
  // Neither tool has a reason, so each line must fall back to the general wording for its
  // availability.
  const std::vector<ToolCapability> tools = {
      {"a", Availability::disabled, std::nullopt},
      {"b", Availability::restricted, std::nullopt},
  };
  EXPECT_EQ(disabled_tools_prompt(tools),
            "\n\n# Mac App Store Sandbox Restrictions\n"
            "The following tools are NOT available in the sandboxed Mac App Store build:\n"
            "- **a**: Disabled in sandbox\n"
            "\nThe following tools have restrictions:\n"
            "- **b**: Restricted in sandbox\n"
            "\nWhen using restricted file tools, the user must first select a folder via the file picker. "
            "Do not attempt to access paths outside the user's selected scope.\n");
  // With nothing disabled or restricted the heading and the closing advice disappear too, leaving
  // an empty text.
  EXPECT_EQ(disabled_tools_prompt({{"c", Availability::available, std::nullopt}}), "");
}

}  // namespace
}  // namespace loomi::runtimes

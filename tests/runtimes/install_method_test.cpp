// Which installer this machine gets, decided from the PATH alone, and the command each method
// stands for.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "installer_harness.hpp"
#include "runtimes/installer/install_method.hpp"

namespace loomi::runtimes::installer {
namespace {

using testing::TempFolder;

// Each row builds a PATH from real folders in a temporary directory, so the result does not depend
// on whether this machine has brew.
TEST(DetectInstallMethod, FindsBrewOnThePath) {
  TempFolder temp;
  const std::string empty = temp.folder("empty");
  const std::string with_brew = temp.write_script("brew-here", "brew", "exit 0\n").parent_path();
  const auto linked = temp.folder("linked");
  std::filesystem::create_symlink(with_brew + "/brew", linked / "brew");
  const auto dangling = temp.folder("dangling");
  // The link's target is never created, so the entry exists in the folder but leads nowhere. It
  // has to count as no brew.
  std::filesystem::create_symlink(temp.path() / "nowhere" / "brew", dangling / "brew");
  // Only a name; the folder is not created. A PATH entry that does not exist must be passed over
  // without ending the search.
  const std::string missing = (temp.path() / "missing").string();

  struct Case {
    std::string name;
    std::optional<std::string> path;  // nothing: PATH unset
    InstallMethod expected;
  };
  // In the last row a later entry does hold brew, yet the invalid byte in the first makes the
  // whole PATH count as unset.
  const std::vector<Case> cases = {
      {"brew in the only entry", with_brew, InstallMethod::brew},
      {"brew only in the last entry", missing + ":" + empty + ":" + with_brew, InstallMethod::brew},
      {"a link to brew counts", empty + ":" + linked.string(), InstallMethod::brew},
      {"a trailing slash on the entry", with_brew + "/", InstallMethod::brew},
      {"a dangling link does not", dangling.string() + ":" + empty, InstallMethod::curl_sh},
      {"no entry has brew", empty + ":" + missing, InstallMethod::curl_sh},
      {"PATH unset", std::nullopt, InstallMethod::curl_sh},
      {"PATH not UTF-8", "\xff:" + with_brew, InstallMethod::curl_sh},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string, std::less<>> values;
    // For the unset row the key is left out altogether, since an empty PATH would be a different
    // case.
    if (c.path) values["PATH"] = *c.path;
    const platform::MapEnvironment environment(values);
    // Comparing names instead of enum values makes a failure print as `brew` or `curl|sh`.
    EXPECT_EQ(method_name(detect_install_method(environment)), method_name(c.expected));
  }
}

TEST(BuildInstallCommand, GivesEachMethodItsCommandAndName) {
  using Command = std::optional<std::vector<std::string>>;
  struct Case {
    InstallMethod method;
    std::string name;
    Command command;
  };
  // The download and its pipe form a single argument after `-c`, because the pipe has to be
  // interpreted by a shell. The last two methods have no command to run and answer nothing, not an
  // empty list.
  const std::vector<Case> cases = {
      {InstallMethod::brew, "brew", std::vector<std::string>{"brew", "install", "ollama"}},
      {InstallMethod::curl_sh, "curl|sh",
       std::vector<std::string>{"sh", "-c", "curl -fsSL https://ollama.com/install.sh | sh"}},
      {InstallMethod::winget, "winget", std::vector<std::string>{"winget", "install", "Ollama.Ollama"}},
      {InstallMethod::pip_mlx, "pip-mlx", std::nullopt},
      {InstallMethod::manual, "manual", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(method_name(c.method), c.name);
    EXPECT_EQ(build_install_command(c.method), c.command);
  }
}

// Joins the two steps, detection and command, without running anything. The size is asserted
// before the first two words are read.
TEST(BuildInstallCommand, PathUnsetMeansTheScriptRunBySh) {
  const platform::MapEnvironment no_path;
  const auto command = build_install_command(detect_install_method(no_path));
  ASSERT_TRUE(command.has_value());
  ASSERT_GE(command->size(), 2u);
  EXPECT_EQ((*command)[0], "sh");
  EXPECT_EQ((*command)[1], "-c");
}

}  // namespace
}  // namespace loomi::runtimes::installer

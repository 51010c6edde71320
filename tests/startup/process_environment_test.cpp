// The start-up takes the API key variables out of the process: the engine still gets the key,
// while the process environment, and so every child started afterwards, no longer holds it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/engine.hpp"
#include "startup/process_environment.hpp"

namespace loomi::startup {
namespace {

struct KeyCase {
  std::string name;
  std::optional<std::string> anthropic;
  std::optional<std::string> quorvex;
  std::string engine_key;  // what the engine settings read: the first present variable
};

void set_or_unset(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

// What a program started now finds in its environment, as `env` prints it.
std::string child_environment() {
  std::string out;
  FILE* pipe = ::popen("env", "r");
  if (pipe == nullptr) return "(popen failed)";
  char buffer[4096];
  while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, read);
  ::pclose(pipe);
  return out;
}

class TakeProcessEnvironment : public ::testing::TestWithParam<KeyCase> {
 protected:
  void SetUp() override {
    set_or_unset("ANTHROPIC_API_KEY", GetParam().anthropic);
    set_or_unset("QUORVEX_API_KEY", GetParam().quorvex);
    // A variable that is not taken: it stays in the process and is read live.
    ::setenv("QUORVEX_MODEL", "model-before", 1);
  }
  void TearDown() override {
    ::unsetenv("ANTHROPIC_API_KEY");
    ::unsetenv("QUORVEX_API_KEY");
    ::unsetenv("QUORVEX_MODEL");
  }
};

TEST_P(TakeProcessEnvironment, TheEngineSeesTheKeyAndTheProcessNoLonger) {
  const KeyCase& c = GetParam();
  const auto environment = take_process_environment();

  EXPECT_EQ(std::getenv("ANTHROPIC_API_KEY"), nullptr);
  EXPECT_EQ(std::getenv("QUORVEX_API_KEY"), nullptr);
  const std::string inherited = child_environment();
  EXPECT_NE(inherited.find("QUORVEX_MODEL=model-before"), std::string::npos) << "the child ran";
  EXPECT_EQ(inherited.find("API_KEY="), std::string::npos) << inherited;

  EXPECT_EQ(environment.raw("ANTHROPIC_API_KEY"), c.anthropic);
  EXPECT_EQ(environment.raw("QUORVEX_API_KEY"), c.quorvex);
  EXPECT_EQ(engine::settings_from_environment(environment).api_key, c.engine_key);

  // Taken variables are answered from what was read at start; a later setenv does not bring
  // one back. Every other variable is read live.
  ::setenv("QUORVEX_API_KEY", "set-later", 1);
  ::setenv("QUORVEX_MODEL", "model-after", 1);
  EXPECT_EQ(environment.raw("QUORVEX_API_KEY"), c.quorvex);
  EXPECT_EQ(environment.text("QUORVEX_MODEL"), "model-after");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TakeProcessEnvironment,
    ::testing::Values(KeyCase{"anthropic_only", "sk-ant-one", std::nullopt, "sk-ant-one"},
                      KeyCase{"quorvex_only", std::nullopt, "qk-two", "qk-two"},
                      KeyCase{"both_first_wins", "sk-ant-one", "qk-two", "sk-ant-one"},
                      KeyCase{"empty_counts_as_set", "", "qk-two", ""},
                      KeyCase{"neither", std::nullopt, std::nullopt, ""}),
    [](const auto& case_info) { return case_info.param.name; });

}  // namespace
}  // namespace loomi::startup

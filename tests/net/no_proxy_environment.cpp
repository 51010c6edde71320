// libcurl honours http_proxy and friends from the environment; these tests talk to
// loopback servers only, so no proxy may ever see their traffic.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class NoProxyEnvironment : public ::testing::Environment {
 public:
  // Runs before any test, while the process is still single-threaded.
  void SetUp() override {
    ::setenv("no_proxy", "*", 1);
    ::setenv("NO_PROXY", "*", 1);
  }
};

[[maybe_unused]] const auto* const kRegistered =
    ::testing::AddGlobalTestEnvironment(new NoProxyEnvironment);

}  // namespace

// With no session bus at all, the Secret Service store fails at once with a message that says
// there is no credential store, rather than hanging or answering "nothing kept".

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "platform/linux/libsecret_store.hpp"
#include "run_coroutines.hpp"

namespace loomi::platform::secret_service {
namespace {

using testing::run_awaitable;
using ::testing::StartsWith;

TEST(LibsecretStoreWithoutABus, EveryCallFailsQuicklyNamingTheMissingStore) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvex-loomi-test/bus", 1);
  ::unsetenv("DISPLAY");  // or GLib would try to start a bus for the X session
  const auto store = make_libsecret_store();

  const auto started = std::chrono::steady_clock::now();
  const auto saved = run_awaitable(store->save("quorvex_api_key", "k"));
  const auto read = run_awaitable(store->read("quorvex_api_key"));
  const auto removed = run_awaitable(store->remove("quorvex_api_key"));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));

  ASSERT_FALSE(saved.has_value());
  ASSERT_FALSE(read.has_value());
  ASSERT_FALSE(removed.has_value());
  for (const auto* message : {&saved.error(), &read.error(), &removed.error()}) {
    EXPECT_THAT(*message, StartsWith("No credential store is available: "));
    EXPECT_GT(message->size(), std::string_view("No credential store is available: ").size());
  }
}

}  // namespace
}  // namespace loomi::platform::secret_service

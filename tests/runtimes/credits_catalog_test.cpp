// The credit-pack catalog as both commands report it.

#include <gtest/gtest.h>

#include "startup/core.hpp"
#include "../app/memory_secret_store.hpp"
#include "../app/test_support.hpp"

namespace loomi::runtimes {
namespace {

// Asks one core for both answers, so they come from the same setup and can be compared directly.
TEST(CreditCatalog, BothCommandsReportTheSameThreePacks) {
  platform::MapEnvironment environment;
  testing::RecordingEventSink events;
  startup::Core core(environment, events, testing::memory_secret_store());
  const auto products = testing::call(core.router(), "iap_get_products");
  const auto status = testing::call(core.router(), "iap_status");
  ASSERT_TRUE(products.has_value());
  ASSERT_TRUE(status.has_value());

  // The serialized text is compared, so key order and the way prices are written, such as 4.99,
  // are part of what is checked.
  EXPECT_EQ(products->dump(),
            R"([{"product_id":"quorvex_credits_small","credits":100,"price_usd":4.99,)"
            R"("display_name":"100 Quorvex Credits - Starter","description":"Use AI in VS Code & Desktop. 100 uses."},)"
            R"({"product_id":"quorvex_credits_medium","credits":250,"price_usd":9.99,)"
            R"("display_name":"250 Quorvex Credits - Popular","description":"Use AI in VS Code & Desktop. Best value."},)"
            R"({"product_id":"quorvex_credits_large","credits":750,"price_usd":24.99,)"
            R"("display_name":"750 Quorvex Credits - Pro","description":"Use AI in VS Code & Desktop. Power users."}])");
  // The expected status embeds the text the other command just returned. A pack changed in only
  // one of the two commands therefore fails here, even if each answer looks plausible alone.
  EXPECT_EQ(status->dump(), R"({"available":true,"products":)" + products->dump() + R"(,"platform":"macos"})");
}

}  // namespace
}  // namespace loomi::runtimes

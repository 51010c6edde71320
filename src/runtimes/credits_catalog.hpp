#pragma once

// The static catalog of credit packs sold in the app store build.

#include <cstdint>
#include <string>
#include <vector>

#include "loomi/json/json.hpp"

namespace loomi::app {
class CommandRegistry;
}

namespace loomi::runtimes {

struct CreditProduct {
  std::string product_id;
  std::uint32_t credits;
  double price_usd;
  std::string display_name;
  std::string description;
};

std::vector<CreditProduct> credit_products();

Json to_json(const CreditProduct& product);
Json catalog_json();
// `IapStatus`: always available, on "macos", with the catalog.
Json iap_status_json();

void register_credits_catalog_commands(app::CommandRegistry& registry);

}  // namespace loomi::runtimes

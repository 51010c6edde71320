#pragma once

// The static catalog of credit packs sold in the app store build.

#include <cstdint>
#include <string>
#include <vector>

#include "app/json.hpp"

namespace loomi::app {
class CommandTable;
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

void register_iap_commands(app::CommandTable& table);

}  // namespace loomi::runtimes

/*
 * Holds a fixed list of credit packs and turns it into JSON for two commands: iap_get_products
 * answers the bare array, iap_status the same array inside an object with availability and
 * platform.
 */
#include "runtimes/credits_catalog.hpp"

#include "app/command_registry.hpp"

namespace loomi::runtimes {

// Values follow the field order of CreditProduct. The credit count also stands in the display
// name, and for the small pack in its description, so change them together.
std::vector<CreditProduct> credit_products() {
  return {
      {"quorvex_credits_small", 100, 4.99, "100 Quorvex Credits - Starter",
       "Use AI in VS Code & Desktop. 100 uses."},
      {"quorvex_credits_medium", 250, 9.99, "250 Quorvex Credits - Popular",
       "Use AI in VS Code & Desktop. Best value."},
      {"quorvex_credits_large", 750, 24.99, "750 Quorvex Credits - Pro",
       "Use AI in VS Code & Desktop. Power users."},
  };
}

Json to_json(const CreditProduct& product) {
  Json object = Json::object();
  object["product_id"] = product.product_id;
  object["credits"] = product.credits;
  object["price_usd"] = product.price_usd;
  object["display_name"] = product.display_name;
  object["description"] = product.description;
  return object;
}

Json catalog_json() {
  Json products = Json::array();
  for (const auto& product : credit_products()) products.push_back(to_json(product));
  return products;
}

Json iap_status_json() {
  Json object = Json::object();
  object["available"] = true;
  // Taken from the same function as the iap_get_products answer, so the two commands cannot list
  // different packs.
  object["products"] = catalog_json();
  object["platform"] = "macos";
  return object;
}

void register_credits_catalog_commands(app::CommandRegistry& registry) {
  registry.add_sync("iap_get_products", {}, [](const app::CommandContext&) -> app::CommandOutcome {
    return catalog_json();
  });
  registry.add_sync("iap_status", {}, [](const app::CommandContext&) -> app::CommandOutcome {
    return iap_status_json();
  });
}

}  // namespace loomi::runtimes

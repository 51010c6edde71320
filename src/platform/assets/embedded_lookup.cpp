// Kept beside the generated table (in loomi_embedded_frontend) so that loomi_assets itself does
// not depend on a table being linked in.
#include "platform/assets/asset_lookup.hpp"

namespace loomi::assets {

const EmbeddedAsset* find_asset(std::string_view request_path) {
  return find_asset(embedded_assets(), request_path);
}

}  // namespace loomi::assets

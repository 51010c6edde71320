#pragma once

// An image handed to the page inline, as "data:<type>;base64,<bytes>": the page's content policy
// lets it draw images only from itself and from data: addresses, so a fetched image travels this
// way rather than as an address the page would fetch on its own.

#include <string>
#include <string_view>

namespace loomi::remote_images {

std::string base64(std::string_view bytes);

std::string data_url(std::string_view media_type, std::string_view bytes);

}  // namespace loomi::remote_images

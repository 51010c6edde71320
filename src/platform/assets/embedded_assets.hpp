#pragma once
// The front-end files compiled into the executable. The table itself is generated at build time
// by `loomi-embed` from the built page and lives in the `loomi_embedded_frontend` library.

#include <cstddef>
#include <span>
#include <string_view>

namespace loomi::assets {

struct EmbeddedAsset {
  std::string_view path;        // as requested by the page: "/index.html", "/assets/index-abc.js"
  std::string_view media_type;  // without parameters: "text/javascript", "image/png"
  std::span<const unsigned char> compressed;  // Brotli stream of the file's bytes
  std::size_t size;                           // length of the file before compression
};

// Every embedded file, sorted by path.
std::span<const EmbeddedAsset> embedded_assets();

}  // namespace loomi::assets

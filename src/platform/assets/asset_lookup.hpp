#pragma once
// Answers the web view's requests for our own scheme from the embedded table. Only the page's
// documents, its icon and its bundles can be served; nothing here reads the file system.

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "platform/assets/embedded_assets.hpp"

namespace loomi::assets {

// The asset a request path names, or nullptr when it must be answered with 404. The query string
// and fragment are ignored and the path is percent-decoded once. "/" names "/index.html". Served
// are "/index.html", "/companion.html", "/favicon.png" and the files under "/assets/"; a path
// holding "..", "//", a backslash or NUL after decoding, or a malformed escape, is refused.
const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> table,
                                std::string_view request_path);

// The same over the table compiled into the executable (defined in loomi_embedded_frontend).
const EmbeddedAsset* find_asset(std::string_view request_path);

// The file's original bytes, or why they could not be recovered (corrupt stream, wrong size).
std::expected<std::string, std::string> decompress(const EmbeddedAsset& asset);

}  // namespace loomi::assets

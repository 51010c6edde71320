// Checks over the table compiled from the real front-end build.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/assets/asset_lookup.hpp"

namespace loomi::assets {
namespace {

// An absent or undecodable asset reads as empty text, so the searches in the tests fail with a
// message instead of dereferencing null.
std::string contents_of(std::string_view path) {
  const EmbeddedAsset* asset = find_asset(path);
  if (asset == nullptr) return {};
  return decompress(*asset).value_or(std::string());
}

// The "/assets/..." values of the document's src and href attributes.
std::vector<std::string> bundle_references(std::string_view html) {
  std::vector<std::string> paths;
  for (const std::string_view attribute : {"src=\"/assets/", "href=\"/assets/"}) {
    for (auto at = html.find(attribute); at != std::string_view::npos;
         at = html.find(attribute, at + 1)) {
      // The first slash in the attribute marks where the path starts: offset 5 for src and 6 for
      // href. The path then runs up to the closing quote.
      const auto start = at + attribute.find('/');
      paths.emplace_back(html.substr(start, html.find('"', start) - start));
    }
  }
  return paths;
}

TEST(EmbeddedFrontend, EveryFileDecompressesAndIsServedUnderItsOwnPath) {
  const auto table = embedded_assets();
  ASSERT_FALSE(table.empty());
  EXPECT_TRUE(std::ranges::is_sorted(table, {}, &EmbeddedAsset::path));
  for (const EmbeddedAsset& asset : table) {
    SCOPED_TRACE(asset.path);
    const auto bytes = decompress(asset);
    ASSERT_TRUE(bytes.has_value()) << bytes.error();
    EXPECT_EQ(bytes->size(), asset.size);
    // Compares addresses, so the lookup must return this very entry; with a duplicated path, one
    // of the two would fail.
    EXPECT_EQ(find_asset(asset.path), &asset) << "embedded but not servable";
  }
}

TEST(EmbeddedFrontend, HoldsBothDocumentsTheIconAndTheBundles) {
  // The root path must answer with the index document.
  const std::string index = contents_of("/");
  EXPECT_NE(index.find("<title>Nimbo Zorbi Coding</title>"), std::string::npos) << index;
  EXPECT_NE(index.find("<div id=\"root\"></div>"), std::string::npos);
  EXPECT_NE(contents_of("/companion.html").find("<title>Nimbo Companion</title>"),
            std::string::npos);
  EXPECT_TRUE(contents_of("/favicon.png").starts_with("\x89PNG\r\n\x1a\n"));

  EXPECT_EQ(find_asset("/index.html")->media_type, "text/html");
  EXPECT_EQ(find_asset("/companion.html")->media_type, "text/html");
  EXPECT_EQ(find_asset("/favicon.png")->media_type, "image/png");
}

// Every script and stylesheet a document links must be embedded with a type the web view runs.
TEST(EmbeddedFrontend, EveryBundleADocumentLinksIsServed) {
  for (const std::string_view document : {"/index.html", "/companion.html"}) {
    SCOPED_TRACE(document);
    const std::string html = contents_of(document);
    std::set<std::string> media_types;
    for (const std::string& path : bundle_references(html)) {
      const EmbeddedAsset* asset = find_asset(path);
      ASSERT_NE(asset, nullptr) << path;
      media_types.insert(std::string(asset->media_type));
      // A query string must not change which asset is found.
      EXPECT_EQ(find_asset(path + "?v=1"), asset);
    }
    // Set equality demands at least one stylesheet and one script, and no other type. It also
    // catches a document in which no links were found, where the loop above would check nothing.
    EXPECT_EQ(media_types, (std::set<std::string>{"text/css", "text/javascript"}));
  }
}

}  // namespace
}  // namespace loomi::assets

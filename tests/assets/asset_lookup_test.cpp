#include "platform/assets/asset_lookup.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <vector>

#include "embed.hpp"

namespace loomi::assets {
namespace {

using namespace std::string_view_literals;

// A table of our own, so the cases do not depend on the hashes of a particular build. Its last
// entries are files no build makes: being embedded is not enough to be served, so each refusal
// below is the path rules' doing, not the table's.
constexpr std::array<EmbeddedAsset, 10> table{{
    {"/assets/index-abc123.js", "text/javascript", {}, 0},
    {"/assets/nested/chunk.css", "text/css", {}, 0},
    {"/companion.html", "text/html", {}, 0},
    {"/favicon.png", "image/png", {}, 0},
    {"/index.html", "text/html", {}, 0},
    {"/robots.txt", "text/plain", {}, 0},
    {"/assets/../index.html", "text/html", {}, 0},
    {"/assets//index-abc123.js", "text/javascript", {}, 0},
    {"/assets/a\\b.js", "text/javascript", {}, 0},
    {"/assets/nul\0.js"sv, "text/javascript", {}, 0},
}};

struct PathCase {
  std::string_view request;
  std::string_view served;  // empty: answered with 404
};

class RequestPath : public testing::TestWithParam<PathCase> {};

TEST_P(RequestPath, ServesOnlyTheEmbeddedPageFiles) {
  const auto& [request, served] = GetParam();
  const EmbeddedAsset* asset = find_asset(table, request);
  if (served.empty()) {
    EXPECT_EQ(asset, nullptr) << "served " << asset->path;
  } else {
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->path, served);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Served, RequestPath,
    testing::Values(PathCase{"/", "/index.html"}, PathCase{"/index.html", "/index.html"},
                    PathCase{"/companion.html", "/companion.html"},
                    PathCase{"/favicon.png", "/favicon.png"},
                    PathCase{"/assets/index-abc123.js", "/assets/index-abc123.js"},
                    PathCase{"/assets/nested/chunk.css", "/assets/nested/chunk.css"},
                    PathCase{"/index.html?x=1#y", "/index.html"}, PathCase{"/?x=1", "/index.html"},
                    PathCase{"/#top", "/index.html"},
                    PathCase{"/assets/index-abc123.js?v=2", "/assets/index-abc123.js"},
                    PathCase{"/%61ssets/index-abc123.js", "/assets/index-abc123.js"},
                    PathCase{"/companion.html#/x/../..", "/companion.html"}));

INSTANTIATE_TEST_SUITE_P(
    Refused, RequestPath,
    testing::Values(
        // Climbing out, literally or percent-encoded (decoded once only).
        PathCase{"/assets/../index.html", ""}, PathCase{"/assets/%2e%2e/index.html", ""},
        PathCase{"/assets/%2E%2E/index.html", ""}, PathCase{"/assets/.%2e/index.html", ""},
        PathCase{"/%2e%2e/etc/passwd", ""}, PathCase{"/assets/%252e%252e/index.html", ""},
        // Doubled slashes and absolute paths.
        PathCase{"/assets//index-abc123.js", ""}, PathCase{"/assets%2f%2findex-abc123.js", ""},
        PathCase{"//etc/passwd", ""}, PathCase{"/etc/passwd", ""},
        // Backslashes and NUL.
        PathCase{"/assets/a\\b.js", ""}, PathCase{"/assets/a%5cb.js", ""},
        PathCase{"\\assets\\x", ""}, PathCase{"/assets/nul%00.js", ""},
        PathCase{"/assets/nul\0.js"sv, ""}, PathCase{"/index.html%00.png", ""},
        PathCase{"/index.html%00", ""},
        // Malformed escapes.
        PathCase{"/index.html%", ""}, PathCase{"/index.html%2", ""}, PathCase{"/index.%zzhtml", ""},
        // Not one of the served names, or not in the table.
        PathCase{"/robots.txt", ""}, PathCase{"/assets/", ""}, PathCase{"/assets", ""},
        PathCase{"/assets/missing.js", ""}, PathCase{"/assets/index-abc123.js/", ""},
        PathCase{"/INDEX.HTML", ""}, PathCase{"/Index.html", ""}, PathCase{"", ""},
        PathCase{"index.html", ""}, PathCase{"?/index.html", ""}));

// Decoding checks the recorded size both ways and rejects a damaged stream.
TEST(Decompress, RecoversTheBytesOnlyWhenStreamAndSizeAgree) {
  const std::string_view text = "<!doctype html><title>x</title>";
  const std::vector<unsigned char> original(text.begin(), text.end());
  auto compressed = embed::compress(original);
  ASSERT_TRUE(compressed.has_value()) << compressed.error();

  const EmbeddedAsset good{"/index.html", "text/html", *compressed, original.size()};
  const auto bytes = decompress(good);
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  EXPECT_EQ(*bytes, text);

  EXPECT_FALSE(decompress({"/index.html", "text/html", *compressed, original.size() + 1}));
  EXPECT_FALSE(decompress({"/index.html", "text/html", *compressed, original.size() - 1}));

  auto truncated = *compressed;
  truncated.resize(truncated.size() / 2);
  EXPECT_FALSE(decompress({"/index.html", "text/html", truncated, original.size()}));

  const std::vector<unsigned char> garbage(32, 0xff);
  const auto refused = decompress({"/index.html", "text/html", garbage, original.size()});
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("/index.html"), std::string::npos) << refused.error();
}

}  // namespace
}  // namespace loomi::assets

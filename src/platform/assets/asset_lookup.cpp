/*
 * Resolves a request path to an entry of the embedded table and unpacks that entry's Brotli data.
 * find_asset cuts, decodes and checks the path before it searches, so the checks see the decoded
 * text rather than the raw request. The pointer it returns refers into the caller's table, while
 * decompress returns a fresh copy of the bytes.
 */
#include "platform/assets/asset_lookup.hpp"

#include <brotli/decode.h>
#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace loomi::assets {
namespace {

constexpr std::array<std::string_view, 3> served_documents{"/index.html", "/companion.html",
                                                           "/favicon.png"};
constexpr std::string_view bundle_folder = "/assets/";

std::optional<int> hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// One pass of percent-decoding; nullopt for a '%' not followed by two hex digits.
std::optional<std::string> percent_decode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded.push_back(text[i]);
      continue;
    }
    // Both digits must exist: in "%4" the index 0 + 2 reaches the size 2 and is refused, while
    // "%41" passes and gives 4 * 16 + 1 = 65, the letter A.
    if (i + 2 >= text.size()) return std::nullopt;
    const auto high = hex_value(text[i + 1]);
    const auto low = hex_value(text[i + 2]);
    if (!high || !low) return std::nullopt;
    decoded.push_back(static_cast<char>(*high * 16 + *low));
    i += 2;
  }
  return decoded;
}

bool is_safe(std::string_view path) {
  return path.starts_with('/') && path.find("..") == std::string_view::npos &&
         path.find("//") == std::string_view::npos && path.find('\\') == std::string_view::npos &&
         path.find('\0') == std::string_view::npos;
}

bool is_servable(std::string_view path) {
  if (std::ranges::find(served_documents, path) != served_documents.end()) return true;
  // The bare folder "/assets/" names no file, hence the length test.
  return path.starts_with(bundle_folder) && path.size() > bundle_folder.size();
}

}  // namespace

const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> table,
                                std::string_view request_path) {
  const auto end_of_path = request_path.find_first_of("?#");
  // The query is cut before decoding, so an encoded "%3F" stays part of the path. is_safe runs
  // after decoding, so "%2e%2e" is caught as "..".
  auto path = percent_decode(request_path.substr(0, end_of_path));
  if (!path || !is_safe(*path)) return nullptr;
  if (*path == "/") *path = "/index.html";
  if (!is_servable(*path)) return nullptr;

  const auto found =
      std::ranges::find_if(table, [&](const EmbeddedAsset& asset) { return asset.path == *path; });
  return found == table.end() ? nullptr : &*found;
}

std::expected<std::string, std::string> decompress(const EmbeddedAsset& asset) {
  std::string bytes(asset.size, '\0');
  // Holds the buffer's capacity going in and the decoded length coming out. A longer stream fails
  // in the decoder; a shorter one succeeds there and is caught by the size comparison below.
  std::size_t decoded_size = bytes.size();
  const auto result =
      BrotliDecoderDecompress(asset.compressed.size(), asset.compressed.data(), &decoded_size,
                              reinterpret_cast<std::uint8_t*>(bytes.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS) {
    return std::unexpected(
        fmt::format("{}: the compressed data is corrupt or longer than the recorded {} bytes",
                    asset.path, asset.size));
  }
  if (decoded_size != asset.size) {
    return std::unexpected(fmt::format("{}: decompressed to {} bytes, expected {}", asset.path,
                                       decoded_size, asset.size));
  }
  return bytes;
}

}  // namespace loomi::assets

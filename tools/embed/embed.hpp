#pragma once
// Build-time half of the embedded front end: reads the built page, compresses every file with
// Brotli and renders the C++ source of the table declared in platform/assets/embedded_assets.hpp.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace loomi::assets::embed {

struct SourceFile {
  std::string path;  // "/" + the path relative to the folder, with '/' separators
  std::vector<unsigned char> contents;
};

struct PackedFile {
  std::string path;
  std::string media_type;
  std::vector<unsigned char> compressed;
  std::size_t size;  // uncompressed length
};

// The media type for a file name, chosen by its extension (case-insensitive); without
// parameters, so it can be handed to the web view as it stands.
std::string_view media_type_for(std::string_view path);

// Every regular file below `folder`, sorted by path.
std::expected<std::vector<SourceFile>, std::string> collect_files(
    const std::filesystem::path& folder);

// Brotli at the highest quality with the standard window.
std::expected<std::vector<unsigned char>, std::string> compress(
    std::span<const unsigned char> bytes);

std::expected<PackedFile, std::string> pack(const SourceFile& file);

// The C++ source defining loomi::assets::embedded_assets() over these files, in their order.
std::string render_source(std::span<const PackedFile> files);

// Writes `contents` to `target` unless it already holds exactly that. Answers whether it wrote.
std::expected<bool, std::string> write_if_changed(const std::filesystem::path& target,
                                                  std::string_view contents);

// The whole tool: folder in, generated source out. Answers the number of files embedded.
std::expected<std::size_t, std::string> embed_folder(const std::filesystem::path& folder,
                                                     const std::filesystem::path& output);

}  // namespace loomi::assets::embed

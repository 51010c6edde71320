/*
 * Keeps one table that pairs each accepted media type with a test of the first bytes, and answers
 * two questions from it: whether a label counts as an image, and whether the bytes fit that label.
 * A type that is not in the table is refused by both.
 */
#include "remote_images/image_type.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "loomi/text/ascii.hpp"

namespace loomi::remote_images {

namespace {

struct ImageType {
  std::string_view media_type;
  bool (*begins_like)(std::string_view bytes);
};

bool is_png(std::string_view bytes) { return bytes.starts_with("\x89PNG\r\n\x1a\n"); }
bool is_jpeg(std::string_view bytes) { return bytes.starts_with("\xff\xd8\xff"); }
bool is_gif(std::string_view bytes) {
  return bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a");
}
// Bytes 4 to 7 hold the RIFF size, which differs from file to file, so they are skipped.
bool is_webp(std::string_view bytes) {
  return bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP";
}
bool is_bmp(std::string_view bytes) { return bytes.starts_with("BM"); }
// An icon directory: reserved 0, type 1 (icon).
bool is_icon(std::string_view bytes) { return bytes.starts_with(std::string_view("\0\0\1\0", 4)); }
bool is_svg(std::string_view bytes) { return !bytes.empty(); }

// An ISO media file whose first box is "ftyp" naming an AVIF brand, as major brand or among the
// compatible ones (many encoders put "mif1" first).
bool is_avif(std::string_view bytes) {
  // Sixteen bytes cover the box size, "ftyp", the major brand and the minor version, so the fixed
  // reads below stay in range.
  if (bytes.size() < 16 || bytes.substr(4, 4) != "ftyp") return false;
  const auto byte = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]));
  };
  const std::size_t box_size = (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
  // The declared size is capped at the bytes present, so an overlong one cannot lead the loop past
  // the end. A 24-byte box has its brands read at 8, 16 and 20.
  const std::size_t brands_end = std::min(box_size, bytes.size());
  for (std::size_t at = 8; at + 4 <= brands_end; at += 4) {
    if (at == 12) continue;  // the minor version, not a brand
    const std::string_view brand = bytes.substr(at, 4);
    if (brand == "avif" || brand == "avis") return true;
  }
  return false;
}

constexpr std::array<ImageType, 9> image_types{{
    {"image/png", is_png},
    {"image/jpeg", is_jpeg},
    {"image/gif", is_gif},
    {"image/webp", is_webp},
    {"image/avif", is_avif},
    {"image/bmp", is_bmp},
    {"image/x-icon", is_icon},
    {"image/vnd.microsoft.icon", is_icon},
    {"image/svg+xml", is_svg},
}};

const ImageType* find_type(std::string_view media_type) {
  const auto found = std::ranges::find(image_types, media_type, &ImageType::media_type);
  return found == image_types.end() ? nullptr : &*found;
}

}  // namespace

std::optional<std::string_view> accepted_image_type(std::string_view content_type) {
  // " Image/PNG; q=1" becomes "image/png". Without a semicolon `find` gives npos and the whole
  // value is kept.
  const std::string essence = text::to_lower_ascii(
      text::trim_ascii_whitespace(content_type.substr(0, content_type.find(';'))));
  const ImageType* type = find_type(essence);
  if (type == nullptr) return std::nullopt;
  // Returns the table's text, which lives as long as the program; a view of `essence` would dangle
  // after the return.
  return type->media_type;
}

bool begins_like(std::string_view media_type, std::string_view bytes) {
  const ImageType* type = find_type(media_type);
  return type != nullptr && type->begins_like(bytes);
}

}  // namespace loomi::remote_images

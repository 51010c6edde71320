/*
 * Reads a companion's name, personality and hatching time from companion.json in a given
 * directory. Loading pulls the whole file into memory and passes the text to the parser, which can
 * also be called alone. A missing file, malformed JSON and a bad timestamp all come back as the
 * same std::nullopt, so callers cannot tell them apart.
 */
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "loomi/companion/companion.hpp"

namespace loomi::companion {

namespace {

// A value of the wrong type counts as absent: {"name": 7} gives std::nullopt, where
// get<std::string>() alone would throw.
std::optional<std::string> string_field(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  std::error_code error;
  // A directory opens as a stream on some systems; it is not a soul file.
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  // Binary mode keeps line endings as they are stored.
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  if (stream.bad()) return std::nullopt;
  return text;
}

}  // namespace

std::optional<CompanionSoul> parse_companion_soul(std::string_view json_text) {
  const auto document = nlohmann::json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (!document.is_object()) return std::nullopt;  // also covers a discarded (invalid) document
  auto name = string_field(document, "name");
  auto personality = string_field(document, "personality");
  const auto hatched_text = string_field(document, "hatched_at");
  // All three keys are required, but an empty string passes for name or personality.
  if (!name || !personality || !hatched_text) return std::nullopt;
  const auto hatched_at = parse_rfc3339(*hatched_text);
  if (!hatched_at) return std::nullopt;
  return CompanionSoul{std::move(*name), std::move(*personality), *hatched_at};
}

std::optional<CompanionSoul> load_companion_soul(const std::filesystem::path& directory) {
  const auto text = read_whole_file(directory / "companion.json");
  if (!text) return std::nullopt;
  return parse_companion_soul(*text);
}

}  // namespace loomi::companion

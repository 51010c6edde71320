#include "platform/config_dir.hpp"

namespace loomi::platform {

namespace {

// Paths are bytes on this platform, so the raw value is used: a home directory whose name is
// not UTF-8 is still the user's home directory.
std::optional<std::filesystem::path> absolute_variable(const Environment& environment, std::string_view name) {
  auto value = environment.raw(name);
  if (!value || value->empty()) return std::nullopt;
  std::filesystem::path path(*value);
  // The freedesktop rules ignore relative settings; they would depend on the working directory.
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

std::optional<std::filesystem::path> user_config_dir(const Environment& environment) {
  if (auto config_home = absolute_variable(environment, "XDG_CONFIG_HOME")) return config_home;
  if (auto home = absolute_variable(environment, "HOME")) return *home / ".config";
  return std::nullopt;
}

}  // namespace loomi::platform

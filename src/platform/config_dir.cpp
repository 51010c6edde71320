#include "platform/config_dir.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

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

std::optional<std::filesystem::path> password_database_home() {
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
  passwd entry{};
  passwd* found = nullptr;
  // A record larger than the suggested buffer answers ERANGE; grow and ask again.
  int status = 0;
  while ((status = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1U << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (status != 0 || found == nullptr || found->pw_dir == nullptr) return std::nullopt;
  std::filesystem::path home(found->pw_dir);
  if (!home.is_absolute()) return std::nullopt;
  return home;
}

std::expected<std::filesystem::path, std::string> user_config_dir(const Environment& environment,
                                                                  const HomeLookup& account_home) {
  if (auto config_home = absolute_variable(environment, "XDG_CONFIG_HOME")) return *config_home;
  if (auto home = absolute_variable(environment, "HOME")) return *home / ".config";
  if (auto home = account_home()) return *home / ".config";
  return std::unexpected(
      "cannot find the configuration folder: XDG_CONFIG_HOME and HOME are unset or not absolute "
      "paths, and the password database names no home directory for this account");
}

std::expected<std::filesystem::path, std::string> user_data_dir(const Environment& environment,
                                                                const HomeLookup& account_home) {
  if (auto data_home = absolute_variable(environment, "XDG_DATA_HOME")) return *data_home;
  if (auto home = absolute_variable(environment, "HOME")) return *home / ".local" / "share";
  if (auto home = account_home()) return *home / ".local" / "share";
  return std::unexpected(
      "cannot find the data folder: XDG_DATA_HOME and HOME are unset or not absolute paths, and the "
      "password database names no home directory for this account");
}

}  // namespace loomi::platform

#pragma once

// The install script method, made safe: the script is fetched with our own HTTP client (https
// only, certificates checked, redirects only to https, any status outside 2xx refused, at most
// script_max_bytes) into a file only we can read, in a directory made for it alone. It is run
// from there once it has arrived whole, never piped into a shell as it downloads, and needs no
// curl program. The file and its directory go when the DownloadedScript goes.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <expected>
#include <string>

namespace loomi::runtimes::installer {

inline constexpr std::size_t script_max_bytes = 1024 * 1024;

struct ScriptSource {
  std::string url;
  // Only for tests against a loopback stand-in: lets plain http through.
  bool allow_plain_http = false;
};

class DownloadedScript {
 public:
  DownloadedScript(std::string directory, std::string file)
      : directory_(std::move(directory)), file_(std::move(file)) {}
  DownloadedScript(DownloadedScript&& other) noexcept;
  DownloadedScript& operator=(DownloadedScript&&) = delete;
  DownloadedScript(const DownloadedScript&) = delete;
  DownloadedScript& operator=(const DownloadedScript&) = delete;
  // Deletes the file and its directory.
  ~DownloadedScript();

  const std::string& path() const { return file_; }

 private:
  std::string directory_;
  std::string file_;
};

// Fetches the script into a fresh private directory below `temp_root`. Fails with the reason as
// the user reads it ("Could not download the Ollama install script: ...").
boost::asio::awaitable<std::expected<DownloadedScript, std::string>> download_install_script(
    boost::asio::any_io_executor executor, ScriptSource source, std::string temp_root);

}  // namespace loomi::runtimes::installer

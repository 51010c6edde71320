/*
 * Fetches the install script over HTTP and stores it in a private temporary directory. The whole
 * body is held in memory and checked before anything touches the disk, so a failed download leaves
 * no file behind. The resulting DownloadedScript owns file and directory and removes both when it
 * is destroyed, so it must outlive the shell that reads them. Errors travel as finished sentences
 * with a common prefix, ready to show to the user.
 */
#include "runtimes/installer/script_download.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "loomi/net/client.hpp"
#include "loomi/net/timeout_ceiling.hpp"
#include "runtimes/installer/search_path.hpp"
#include "runtimes/installer/unique_fd.hpp"
#include "runtimes/local_server_http.hpp"

namespace loomi::runtimes::installer {

namespace {

constexpr std::string_view failure_prefix = "Could not download the Ollama install script: ";
constexpr auto download_timeout = std::chrono::seconds(120);

std::string failure(std::string_view why) { return std::string(failure_prefix) + std::string(why); }

// libcurl's own words for a time-out carry the milliseconds and bytes so far; the user needs only
// to know that the download took too long, and how long it was given.
std::string network_failure(const net::Failure& error) {
  if (error.kind != net::FailureKind::timeout) return failure(error.message);
  const auto given = std::chrono::duration_cast<std::chrono::milliseconds>(
      net::within_ceiling(download_timeout));
  // 120000 ms reads as "120 s", while 1500 ms would read as "1500 ms" rather than be rounded.
  const bool whole_seconds = given.count() % 1000 == 0;
  return failure("the download did not finish within " +
                 (whole_seconds ? std::to_string(given.count() / 1000) + " s"
                                : std::to_string(given.count()) + " ms"));
}

std::string system_failure(std::string_view what, int error) {
  return failure(std::string(what) + ": " + std::strerror(error));
}

boost::asio::awaitable<std::expected<std::string, std::string>> fetch(boost::asio::any_io_executor executor,
                                                                      ScriptSource source) {
  net::Client client(std::move(executor),
                     net::ClientOptions{.total_timeout = download_timeout,
                                        .user_agent = std::string(local_server_user_agent),
                                        .max_body_bytes = script_max_bytes,
                                        .https_only = !source.allow_plain_http});
  net::Request request{.url = std::move(source.url)};
  auto response = co_await client.send(std::move(request));
  if (!response) co_return std::unexpected(network_failure(response.error()));
  // Without this check the body of an error page would be stored and run as a shell script.
  if (response->status() < 200 || response->status() > 299) {
    co_return std::unexpected(failure("the server answered HTTP " + std::to_string(response->status())));
  }
  // The body is read in a second step that can fail or time out by itself, so it goes through
  // network_failure as well.
  auto body = co_await response->read_all();
  if (!body) co_return std::unexpected(network_failure(body.error()));
  // `sh` exits with 0 on an empty file, which would be reported as a successful installation.
  if (body->empty()) co_return std::unexpected(failure("the script is empty"));
  co_return std::move(*body);
}

// A write may take fewer bytes than offered: if 4096 of 10000 go out, the loop carries on with the
// other 5904. An interrupted write is tried again.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A directory of its own (mkdtemp makes it 0700) holding one file of mode 0600.
std::expected<DownloadedScript, std::string> store_privately(const std::string& temp_root,
                                                             std::string_view script) {
  std::string directory = joined(temp_root, "ollama-install-XXXXXX");
  // mkdtemp replaces the X characters in place, so `directory` holds the real name afterwards and
  // the file path must be built after this call.
  if (::mkdtemp(directory.data()) == nullptr) {
    return std::unexpected(system_failure("cannot make a private directory", errno));
  }
  std::string file = directory + "/install.sh";
  DownloadedScript stored(directory, file);  // from here on, whatever fails, both go again
  // O_EXCL makes the open fail if the name already exists, and O_NOFOLLOW if it is a symbolic
  // link. `fd` is declared after `stored`, so on an early return the file is closed before it is
  // removed.
  UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.get() < 0) return std::unexpected(system_failure("cannot create the script file", errno));
  if (!write_all(fd.get(), script)) {
    // errno is read while building the message, before the destructor of `stored` calls unlink and
    // rmdir, which may change it.
    return std::unexpected(system_failure("cannot write the script file", errno));
  }
  // Closed by hand: a write the kernel deferred can still fail here.
  if (::close(fd.release()) != 0) {
    return std::unexpected(system_failure("cannot write the script file", errno));
  }
  return stored;
}

}  // namespace

// The source's names are emptied explicitly, since a moved-from string may keep its text; its
// destructor would then delete files the new object owns.
DownloadedScript::DownloadedScript(DownloadedScript&& other) noexcept
    : directory_(std::exchange(other.directory_, {})), file_(std::exchange(other.file_, {})) {}

// The file goes first because rmdir removes only an empty directory. After a move both names are
// empty and nothing is deleted.
DownloadedScript::~DownloadedScript() {
  if (!file_.empty()) ::unlink(file_.c_str());
  if (!directory_.empty()) ::rmdir(directory_.c_str());
}

boost::asio::awaitable<std::expected<DownloadedScript, std::string>> download_install_script(
    boost::asio::any_io_executor executor, ScriptSource source, std::string temp_root) {
  auto script = co_await fetch(std::move(executor), std::move(source));
  if (!script) co_return std::unexpected(std::move(script.error()));
  co_return store_privately(temp_root, *script);
}

}  // namespace loomi::runtimes::installer

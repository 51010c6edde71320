#include "platform/gtk/downloads.hpp"

#include <glib/gstdio.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "logging/logging.hpp"
#include "platform/download_destination.hpp"
#include "platform/gtk/webkit_ptr.hpp"

namespace loomi::platform::gtk {

namespace {

const auto& log() {
  static const auto logger = logging::logger("quorvex_loomi::shell");
  return logger;
}

// The XDG downloads folder; a desktop without user folders configured gets ~/Downloads.
std::filesystem::path downloads_folder() {
  if (const gchar* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); folder != nullptr) {
    return folder;
  }
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested_filename, gpointer) {
  const std::filesystem::path folder = downloads_folder();
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    log()->warn("cannot create the downloads folder: {}", g_strerror(errno));
    webkit_download_cancel(download);
    return TRUE;
  }
  const auto exists = [](const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
  };
  const std::filesystem::path target = free_download_path(
      folder, download_file_name(suggested_filename != nullptr ? suggested_filename : ""), exists);
  GError* raw_error = nullptr;
  GTextPtr uri(g_filename_to_uri(target.c_str(), nullptr, &raw_error));
  const GErrorPtr error(raw_error);
  if (!uri) {
    log()->warn("cannot save a download: {}", error ? error.get()->message : "no file address");
    webkit_download_cancel(download);
    return TRUE;
  }
  // Should another program take the name in the meantime, the download fails rather than
  // overwriting that file.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri.get());
  log()->info("saving a download as {}", target.filename().string());
  return TRUE;
}

void on_download_failed(WebKitDownload*, GError* error, gpointer) {
  log()->warn("a download failed: {}", error != nullptr ? error->message : "unknown reason");
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), nullptr);
}

}  // namespace

void save_downloads_to_user_folder(WebKitWebContext* web_context) {
  g_signal_connect(web_context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace loomi::platform::gtk

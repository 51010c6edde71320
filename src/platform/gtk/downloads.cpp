/*
 * Saves each download of a web context in the user's downloads folder and reports its end as an
 * event. When a download starts, handlers are connected to choose its destination, record a
 * failure and announce the finish. They share the failure reason through data attached to the
 * download itself, so downloads running at once do not mix. The event sink is held by address and
 * must outlive the signals that use it.
 */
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

// Why a download failed, kept on the download until it finishes: the reason we cancelled it for
// is clearer than WebKit's "cancelled" that follows.
constexpr const char* failure_key = "loomi-download-failure";

void note_failure(WebKitDownload* download, const std::string& reason) {
  // The first reason stays. A cancelled download also reports a failure of its own, which would
  // otherwise replace the more useful text.
  if (g_object_get_data(G_OBJECT(download), failure_key) != nullptr) return;
  // The copy belongs to the download and is freed along with it.
  g_object_set_data_full(G_OBJECT(download), failure_key, g_strdup(reason.c_str()), g_free);
}

// The name the file has (or would have had) in the downloads folder.
std::string saved_file_name(WebKitDownload* download) {
  // The destination is a file address, so it is turned back into a path. It is missing when the
  // download ended before one was set; the suggested name then serves.
  if (const gchar* destination = webkit_download_get_destination(download); destination != nullptr) {
    GTextPtr path(g_filename_from_uri(destination, nullptr, nullptr));
    if (path) return std::filesystem::path(path.get()).filename().string();
  }
  WebKitURIResponse* response = webkit_download_get_response(download);
  const gchar* suggested = response != nullptr ? webkit_uri_response_get_suggested_filename(response) : nullptr;
  // The same reduction as when saving, so the name told to the page has the same form, though
  // without any number.
  return download_file_name(suggested != nullptr ? suggested : "");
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
  // Existing folders are accepted as they are; the mode applies only to those created here, which
  // are open to the user alone.
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    const std::string reason = std::string("cannot create the downloads folder: ") + g_strerror(errno);
    log()->warn("{}", reason);
    // Noted before the cancel, so that this reason is already in place when the cancellation is
    // reported.
    note_failure(download, reason);
    webkit_download_cancel(download);
    // TRUE marks the decision as handled, also when the download was cancelled.
    return TRUE;
  }
  const auto exists = [](const std::filesystem::path& path) {
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is gone still counts as a taken
    // name.
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
  };
  const std::filesystem::path target = free_download_path(
      folder, download_file_name(suggested_filename != nullptr ? suggested_filename : ""), exists);
  GError* raw_error = nullptr;
  GTextPtr uri(g_filename_to_uri(target.c_str(), nullptr, &raw_error));
  // Takes ownership only after the call has filled in the pointer; wrapped any earlier, it would
  // hold null and the error would leak.
  const GErrorPtr error(raw_error);
  if (!uri) {
    const std::string reason = error ? error.get()->message : "no file address";
    log()->warn("cannot save a download: {}", reason);
    note_failure(download, reason);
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

void on_download_failed(WebKitDownload* download, GError* error, gpointer) {
  const std::string reason = error != nullptr ? error->message : "unknown reason";
  log()->warn("a download failed: {}", reason);
  // Has no effect when a reason was noted before the cancel; for failures that began in WebKit
  // this is the first one.
  note_failure(download, reason);
}

// WebKit sends "finished" after every download, after "failed" when it failed.
void on_download_finished(WebKitDownload* download, gpointer user_data) {
  Json outcome = Json::object();
  outcome["fileName"] = saved_file_name(download);
  // No noted reason means success, and the page then gets the file name alone.
  if (const auto* failure = static_cast<const gchar*>(g_object_get_data(G_OBJECT(download), failure_key))) {
    outcome["error"] = failure;
  }
  auto& events = *static_cast<EventSink*>(user_data);
  // Nothing is left to undo when the page cannot be told, so the failure is only logged.
  if (auto told = events.emit(download_finished_event, outcome); !told) {
    log()->warn("cannot tell the page a download ended: {}", told.error());
  }
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer user_data) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), nullptr);
  // Only this handler needs the event sink; the two above get no user data.
  g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), user_data);
}

}  // namespace

void save_downloads_to_user_folder(WebKitWebContext* web_context, EventSink& events) {
  // Connected to the context rather than to one view, so it covers downloads from every view that
  // uses this context.
  g_signal_connect(web_context, "download-started", G_CALLBACK(on_download_started), &events);
}

}  // namespace loomi::platform::gtk

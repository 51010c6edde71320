/*
 * Turns a link or a file path into a URI for the desktop's default handler. A link is checked and
 * rewritten first, while a path becomes the URI of its folder. Both end in launch, or in record
 * when a record file is set, and a failure comes back as text.
 */
#include "platform/gtk/gio_link_opener.hpp"

#include <gio/gio.h>

#include <fstream>

#include "platform/gtk/webkit_ptr.hpp"
#include "platform/mailto_link.hpp"
#include "platform/navigation.hpp"

namespace loomi::platform::gtk {

namespace {

std::expected<void, std::string> launch(const std::string& uri) {
  GError* raw_error = nullptr;
  const bool launched = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw_error);
  const GErrorPtr error(raw_error);
  // The message is copied into the result before `error` frees it.
  if (!launched) return std::unexpected(error ? error->message : "no handler");
  return {};
}

}  // namespace

std::expected<void, std::string> GioLinkOpener::open_url(std::string_view url) {
  if (!is_external_link(url)) {
    return std::unexpected("only http, https, mailto and tel links can be opened");
  }
  // A mail link keeps only the fields a person writes: no attachment rides along.
  const std::string handed = link_for_the_system(url);
  // Recorded after the check and the rewriting, so a refused link leaves no line.
  if (record_file_) return record("open " + handed);
  return launch(handed);
}

std::expected<void, std::string> GioLinkOpener::reveal_item(std::string_view path) {
  if (record_file_) return record("reveal " + std::string(path));
  // File managers show a folder; revealing opens the folder that holds the item.
  const GObjectPtr<GFile> file(g_file_new_for_path(std::string(path).c_str()));
  // The root folder has no parent, so it is opened itself.
  const GObjectPtr<GFile> parent(g_file_get_parent(file.get()));
  const GTextPtr uri(g_file_get_uri(parent ? parent.get() : file.get()));
  return launch(uri.get());
}

std::expected<void, std::string> GioLinkOpener::record(std::string_view line) {
  std::ofstream out(*record_file_, std::ios::app);
  out << line << '\n';
  if (!out) return std::unexpected("cannot write the opener record");
  return {};
}

}  // namespace loomi::platform::gtk

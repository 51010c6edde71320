#include "platform/gtk/desktop_identity.hpp"

#include <gtk/gtk.h>

#include "logging/logging.hpp"
#include "platform/assets/asset_lookup.hpp"
#include "platform/linux/glib_ptr.hpp"

namespace loomi::platform::gtk {

namespace {

const auto& log() {
  static const auto logger = logging::logger("quorvex_loomi::shell");
  return logger;
}

glib::GObjectPtr<GdkPixbuf> embedded_favicon() {
  const assets::EmbeddedAsset* asset = assets::find_asset("/favicon.png");
  if (asset == nullptr) return nullptr;
  auto bytes = assets::decompress(*asset);
  if (!bytes) return nullptr;
  glib::GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return nullptr;
  const auto* data = reinterpret_cast<const guchar*>(bytes->data());
  const bool read = gdk_pixbuf_loader_write(loader.get(), data, bytes->size(), nullptr) &&
                    gdk_pixbuf_loader_close(loader.get(), nullptr);
  if (!read) return nullptr;
  GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader.get());
  // The loader owns its image; the handle takes a reference of its own.
  return image != nullptr ? glib::GObjectPtr<GdkPixbuf>(GDK_PIXBUF(g_object_ref(image))) : nullptr;
}

}  // namespace

void name_the_program(const std::string& identifier) {
  // The first half of WM_CLASS, and the app id a Wayland compositor matches to the desktop
  // entry's file name.
  g_set_prgname(identifier.c_str());
}

void present_windows_as(const std::string& identifier) {
  // The second half of WM_CLASS. GTK's own choice is the program name capitalised, which would
  // no longer match the desktop entry's StartupWMClass.
  gdk_set_program_class(identifier.c_str());
  if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), identifier.c_str())) {
    gtk_window_set_default_icon_name(identifier.c_str());
    log()->debug("Window icon from the icon theme: {}", identifier);
    return;
  }
  if (auto image = embedded_favicon()) {
    gtk_window_set_default_icon(image.get());
    log()->debug("Window icon from the embedded favicon");
    return;
  }
  log()->warn("No window icon: neither the icon theme nor the executable has one");
}

}  // namespace loomi::platform::gtk

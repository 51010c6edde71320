#pragma once

// Owning handles for GLib and GObject objects: a unique_ptr whose deleter is the object's own
// release function, so every reference taken is given back on every path. Shared by the Linux
// backends (the credential store, the GTK shell).

#include <glib-object.h>

#include <memory>

namespace loomi::platform::glib {

template <auto release>
struct Releaser {
  template <class T>
  void operator()(T* object) const {
    if (object != nullptr) release(object);
  }
};

template <class T, auto release>
using Owned = std::unique_ptr<T, Releaser<release>>;

template <class T>
using GObjectPtr = Owned<T, g_object_unref>;
using GTextPtr = Owned<gchar, g_free>;
using GBytesPtr = Owned<GBytes, g_bytes_unref>;
using GErrorPtr = Owned<GError, g_error_free>;

// Takes a new reference to a GObject the caller does not own.
template <class T>
GObjectPtr<T> add_reference(T* object) {
  return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

}  // namespace loomi::platform::glib

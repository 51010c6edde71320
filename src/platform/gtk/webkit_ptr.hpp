#pragma once

// Owning handles for the GLib and WebKit objects the GTK shell holds; see linux/glib_ptr.hpp.

#include <webkit2/webkit2.h>

#include "platform/linux/glib_ptr.hpp"

namespace loomi::platform::gtk {

using glib::add_reference;
using glib::GBytesPtr;
using glib::GErrorPtr;
using glib::GObjectPtr;
using glib::GTextPtr;
using glib::Owned;

using UserScriptPtr = Owned<WebKitUserScript, webkit_user_script_unref>;
using ApplicationInfoPtr = Owned<WebKitApplicationInfo, webkit_application_info_unref>;
using ScriptReplyPtr = Owned<WebKitScriptMessageReply, webkit_script_message_reply_unref>;

}  // namespace loomi::platform::gtk

#pragma once

// The script bridge of one window: the scripts added at the start of each of our documents,
// the message handlers they post to, and the answer to a call. The handling of a call itself is
// GtkShell::on_bridge_call (bridge.cpp), which hands it to start-up's call handler.

#include <webkit2/webkit2.h>

#include <expected>
#include <string>

#include "loomi/json/json.hpp"
#include "platform/gtk/webkit_ptr.hpp"

namespace loomi::platform::gtk {

// A content manager with the bridge and link-opener scripts, only active in the top frame of our
// own pages, and their two message handlers registered in the shell's own script world.
GObjectPtr<WebKitUserContentManager> build_content_manager();

// Answers a page's call: {"ok": result} or {"error": message}, which the page's script turns
// into a resolved or rejected promise.
void answer_bridge_call(WebKitScriptMessageReply* reply, JSCContext* context,
                        const std::expected<Json, std::string>& outcome);

}  // namespace loomi::platform::gtk

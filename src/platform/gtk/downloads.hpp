#pragma once

// Files a page downloads (an export, say) are saved into the user's downloads folder under a
// free name, never over an earlier file. When one ends, the page is told the name it was saved
// under or why it could not be written: a browser would show it in its downloads bar, and we have
// none.

#include <webkit2/webkit2.h>

#include "platform/event_sink.hpp"

namespace loomi::platform::gtk {

// `events` must outlive the web context.
void save_downloads_to_user_folder(WebKitWebContext* web_context, EventSink& events);

}  // namespace loomi::platform::gtk

#pragma once

// Files a page downloads (an export, say) are saved into the user's downloads folder under a
// free name, never over an earlier file. The page is told nothing more than a browser tells it.

#include <webkit2/webkit2.h>

namespace loomi::platform::gtk {

void save_downloads_to_user_folder(WebKitWebContext* web_context);

}  // namespace loomi::platform::gtk

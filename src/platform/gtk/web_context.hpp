#pragma once

// The web context every window of ours shares: where site data (local storage) is kept, the
// language the pages see as the browser's, and our own scheme served from the executable.

#include <webkit2/webkit2.h>

#include <string>

#include "platform/gtk/webkit_ptr.hpp"

namespace loomi::platform::gtk {

// Site data and caches go to the user's data and cache folders, in a folder named `identifier`;
// our scheme's answers carry `content_policy`, which must outlive the context.
GObjectPtr<WebKitWebContext> build_web_context(const std::string& identifier,
                                               const std::string& content_policy);

}  // namespace loomi::platform::gtk

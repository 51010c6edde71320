#pragma once

// Serves requests for our own scheme from the files embedded in the executable: only our own
// origin, only the page's documents, icon and bundles; everything else is a 404.

#include <webkit2/webkit2.h>

namespace loomi::platform::gtk {

// A WebKitURISchemeRequestCallback; needs no user data.
void serve_app_scheme(WebKitURISchemeRequest* request, gpointer unused);

}  // namespace loomi::platform::gtk

#pragma once

// Serves requests for our own scheme from the files embedded in the executable: only our own
// origin, only the page's documents, icon and bundles; everything else is a 404. Every document
// goes out with the page's Content-Security-Policy header (platform/content_policy.hpp).

#include <webkit2/webkit2.h>

namespace loomi::platform::gtk {

// A WebKitURISchemeRequestCallback; its user data is the policy, a `const std::string*` that
// outlives the web context.
void serve_app_scheme(WebKitURISchemeRequest* request, gpointer content_policy);

}  // namespace loomi::platform::gtk

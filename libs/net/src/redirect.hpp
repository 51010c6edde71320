#pragma once

#include <string>

#include "loomi/net/request.hpp"

namespace loomi::net::detail {

// We follow redirects ourselves rather than with CURLOPT_FOLLOWLOCATION, because curl
// would forward custom headers, API keys included, to whatever host a redirect names.
inline constexpr int max_redirects = 10;

bool is_redirect_status(int status);

// Headers that carry credentials and are only ever sent to the original origin.
bool is_credential_header(std::string_view name);

// Turns `request` into the request for the next hop to `target`.
// 303 (and 301/302 after a POST) continue as a GET without a body; everything else keeps
// method and body. With `drop_credentials`, credential headers are removed.
void rewrite_for_redirect(Request& request, int status, std::string target, bool drop_credentials);

}  // namespace loomi::net::detail

#pragma once

namespace loomi::net::detail {

// libcurl must be initialised once per process before any handle is made; this is safe
// to call from any thread, any number of times.
void ensure_curl_global();

}  // namespace loomi::net::detail

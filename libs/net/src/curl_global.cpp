#include "curl_global.hpp"

#include <curl/curl.h>

namespace loomi::net::detail {

void ensure_curl_global() {
  // A function-local static gives us the thread-safe "exactly once" for free. We never
  // call curl_global_cleanup: handles may live until the very end of the process.
  static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
  static_cast<void>(result);
}

}  // namespace loomi::net::detail

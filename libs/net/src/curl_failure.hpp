#pragma once

#include <curl/curl.h>

#include <string_view>

#include "loomi/net/failure.hpp"

namespace loomi::net::detail {

FailureKind classify(CURLcode code);

// curl's text for the code, followed by the error buffer's detail when there is one.
Failure failure_from_curl(CURLcode code, std::string_view detail);

}  // namespace loomi::net::detail

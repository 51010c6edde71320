/*
 * Decides which statuses continue as a redirect and edits the request in place for the next hop,
 * so a header or body dropped here is gone for later hops too.
 */
#include "redirect.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace loomi::net::detail {

bool is_redirect_status(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool is_credential_header(std::string_view name) {
  static constexpr std::array<std::string_view, 4> kCredentials = {"x-api-key", "authorization",
                                                                   "cookie", "proxy-authorization"};
  // The comparison ignores ASCII case, so the lowercase list also matches "Authorization".
  return std::ranges::any_of(kCredentials,
                             [&](std::string_view c) { return header_name_equals(name, c); });
}

void rewrite_for_redirect(Request& request, int status, std::string target, bool drop_credentials) {
  // A HEAD stays a HEAD even on 303. A PUT answered with 302 keeps its method and body, but
  // answered with 303 it becomes a GET.
  const bool becomes_get = (status == 303 && request.method != "HEAD") ||
                           ((status == 301 || status == 302) && request.method == "POST");
  if (becomes_get) {
    request.method = "GET";
    request.body.clear();
    // They described the body that is no longer sent.
    std::erase_if(request.headers, [](const Header& h) {
      return header_name_equals(h.name, "Content-Type") ||
             header_name_equals(h.name, "Content-Length");
    });
  }
  if (drop_credentials) {
    std::erase_if(request.headers, [](const Header& h) { return is_credential_header(h.name); });
  }
  request.url = std::move(target);
}

}  // namespace loomi::net::detail

#include "jira/jira_request_rules.hpp"

#include <algorithm>
#include <array>

#include "app/echoed_text.hpp"
#include "loomi/net/url.hpp"
#include "loomi/text/ascii.hpp"

namespace loomi::jira {

namespace {

constexpr std::array<std::string_view, 3> allowed_headers = {"Authorization", "Accept",
                                                             "Content-Type"};

// The path of an absolute URL the HTTP client has already normalised: from the first "/" after
// the authority up to the query or fragment.
std::string_view path_of(std::string_view url) {
  const auto authority = url.find("://");
  if (authority == std::string_view::npos) return {};
  const auto start = url.find('/', authority + 3);
  if (start == std::string_view::npos) return "/";
  const auto end = url.find_first_of("?#", start);
  return url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// Dot segments are resolved by the client before we look, but a site may still decode "%2e"
// into one after we did; such a path could climb out of the REST API.
bool climbs_out(std::string_view path) {
  const std::string lowered = text::to_lower_ascii(path);
  return lowered.find("%2e") != std::string::npos || lowered.find('\\') != std::string::npos ||
         lowered.find("%5c") != std::string::npos;
}

std::expected<std::string, std::string> checked_url(std::string_view url) {
  auto origin = net::origin_of(url);
  if (!origin) return std::unexpected("Not a Jira address the core can send to: " + app::echoed_text(url));
  if (origin->scheme == "http") {
    if (!net::is_loopback_host(origin->host)) {
      return std::unexpected("Refusing to send Jira credentials over plain HTTP to " + origin->host +
                             "; use https");
    }
  } else if (origin->scheme != "https") {
    return std::unexpected("Jira requests must use https, not " + origin->scheme);
  }
  // Resolving the address against itself gives it as the client will send it, dot segments
  // resolved, so the path checked is the path requested.
  auto normalised = net::resolve_url(url, url);
  if (!normalised) return std::unexpected("Not a Jira address the core can send to: " + app::echoed_text(url));
  const std::string_view path = path_of(*normalised);
  if (!path.starts_with(rest_path_prefix) || climbs_out(path)) {
    return std::unexpected("Jira requests may only reach paths below " + std::string(rest_path_prefix));
  }
  return std::move(*normalised);
}

std::expected<std::vector<net::Header>, std::string> checked_headers(const Json& headers) {
  if (headers.is_null()) return std::vector<net::Header>{};
  if (!headers.is_object()) return std::unexpected(std::string("Jira request headers must be an object"));
  std::vector<net::Header> checked;
  for (const auto& [name, value] : headers.items()) {
    const auto allowed = std::ranges::find_if(
        allowed_headers, [&](std::string_view known) { return net::header_name_equals(name, known); });
    if (allowed == allowed_headers.end()) {
      return std::unexpected("Jira requests may only carry the headers Authorization, Accept and "
                             "Content-Type, not " + app::echoed_text(name));
    }
    // A line break would let a value start a header of its own.
    if (!value.is_string() || value.get_ref<const std::string&>().find_first_of("\r\n") != std::string::npos) {
      return std::unexpected("The Jira request header " + app::echoed_text(name) + " must be one line of text");
    }
    checked.push_back(net::Header{std::string(*allowed), value.get<std::string>()});
  }
  return checked;
}

}  // namespace

std::expected<net::Request, std::string> checked_jira_request(std::string_view method,
                                                              std::string_view url,
                                                              const Json& headers,
                                                              const std::optional<std::string>& body) {
  if (method != "GET" && method != "POST") {
    return std::unexpected("Jira requests may only use GET or POST, not " + app::echoed_text(method));
  }
  auto target = checked_url(url);
  if (!target) return std::unexpected(std::move(target.error()));
  auto header_list = checked_headers(headers);
  if (!header_list) return std::unexpected(std::move(header_list.error()));
  if (body && method == "GET" && !body->empty()) {
    return std::unexpected(std::string("A Jira GET request carries no body"));
  }
  if (body && body->size() > max_request_body_bytes) {
    return std::unexpected(std::string("The Jira request body is larger than 1 MiB"));
  }

  net::Request request;
  request.method = std::string(method);
  request.url = std::move(*target);
  request.headers = std::move(*header_list);
  if (body) request.body = *body;
  return request;
}

}  // namespace loomi::jira

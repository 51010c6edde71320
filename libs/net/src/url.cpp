/*
 * Reads origins out of URLs, resolves references against a base and recognises loopback hosts.
 * origin_of and resolve_url both start with parse, which leaves URL syntax to curl and returns an
 * owned handle, then read their results through part. Curl's error codes come back as Failure
 * values of kind `other`. is_loopback_host works on the host text alone and looks up no names.
 */
#include "loomi/net/url.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>

#include <charconv>
#include <memory>
#include <string>

#include "curl_global.hpp"
#include "loomi/text/ascii.hpp"

namespace loomi::net {

namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// Owns a string that curl_url_get allocated, which has to go back through curl_free. Copying is
// deleted because two owners would free the same pointer twice.
struct CurlString {
  char* text = nullptr;
  CurlString() = default;
  CurlString(const CurlString&) = delete;
  CurlString& operator=(const CurlString&) = delete;
  ~CurlString() { curl_free(text); }
};

Failure url_failure(CURLUcode code, std::string_view url) {
  return Failure{FailureKind::other,
                 std::string(curl_url_strerror(code)) + ": " + std::string(url)};
}

std::expected<UrlHandle, Failure> parse(std::string_view url) {
  detail::ensure_curl_global();
  UrlHandle handle(curl_url());
  if (!handle) return std::unexpected(Failure{FailureKind::other, "out of memory"});
  // A string_view need not end in a NUL, and curl reads a C string, hence the copy.
  const std::string text(url);
  if (const CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0);
      rc != CURLUE_OK) {
    return std::unexpected(url_failure(rc, url));
  }
  return handle;
}

std::expected<std::string, Failure> part(CURLU* url, CURLUPart which, unsigned flags) {
  CurlString out;
  if (const CURLUcode rc = curl_url_get(url, which, &out.text, flags); rc != CURLUE_OK) {
    return std::unexpected(url_failure(rc, "URL part"));
  }
  // The copy is made before `out` goes out of scope and frees curl's buffer.
  return std::string(out.text);
}

std::string lowercase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::expected<Origin, Failure> origin_of(std::string_view url) {
  auto handle = parse(url);
  if (!handle) return std::unexpected(handle.error());
  auto scheme = part(handle->get(), CURLUPART_SCHEME, 0);
  auto host = part(handle->get(), CURLUPART_HOST, 0);
  // Without an explicit port, "http://h" and "http://h:80" must compare equal.
  auto port = part(handle->get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme) return std::unexpected(scheme.error());
  if (!host) return std::unexpected(host.error());
  if (!port) return std::unexpected(port.error());
  std::uint32_t port_number = 0;
  const auto [end, ec] = std::from_chars(port->data(), port->data() + port->size(), port_number);
  // The whole port text must be digits that fit 32 bits; stopping early at a stray character
  // counts as a failure too.
  if (ec != std::errc{} || end != port->data() + port->size()) {
    return std::unexpected(Failure{FailureKind::other, "bad port in URL: " + std::string(url)});
  }
  return Origin{lowercase(std::move(*scheme)), lowercase(std::move(*host)), port_number};
}

bool is_loopback_host(std::string_view host) {
  if (text::to_lower_ascii(host) == "localhost") return true;
  // A URL writes an IPv6 host in brackets, which inet_pton does not accept: "[::1]" is tested as
  // "::1".
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  const std::string address(host);
  in_addr v4{};
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

std::expected<std::string, Failure> resolve_url(std::string_view base, std::string_view location) {
  auto handle = parse(base);
  if (!handle) return std::unexpected(handle.error());
  // Setting a URL on a handle that already holds one resolves it relative to the old one.
  const std::string text(location);
  if (const CURLUcode rc = curl_url_set(handle->get(), CURLUPART_URL, text.c_str(), 0);
      rc != CURLUE_OK) {
    return std::unexpected(url_failure(rc, location));
  }
  return part(handle->get(), CURLUPART_URL, 0);
}

}  // namespace loomi::net

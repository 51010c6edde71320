#pragma once

// The relay key travels in a header of every request, so a relay reached over plain HTTP must be
// on this machine: the local stand-in and the tests use http://127.0.0.1, anything else has to
// use https.

#include <expected>
#include <string>
#include <vector>

namespace loomi::relay {

// Fails with "Refusing to send the API key over plain HTTP to HOST; use https" for the first
// endpoint that is plain HTTP to a host other than loopback. An endpoint that is not a URL at all
// passes: the HTTP client refuses it without sending anything.
std::expected<void, std::string> refuse_plain_http_off_loopback(const std::vector<std::string>& endpoints);

}  // namespace loomi::relay

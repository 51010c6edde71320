#pragma once

// Which addresses the core fetches an image from for the page: web addresses only (https, and
// plain http as a browser would for an image), never another scheme, our own loomi scheme
// included, and never one carrying a user name or password, since the fetch sends no credential.

#include <expected>
#include <string>
#include <string_view>

namespace loomi::remote_images {

// The address as given, or the reason it is refused, worded to follow
// "The image could not be loaded: ".
std::expected<std::string, std::string> checked_image_address(std::string_view url);

}  // namespace loomi::remote_images

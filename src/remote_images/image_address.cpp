/*
 * Decides whether an address may be fetched, by its scheme, then its authority, then whether an
 * origin can be read from it, and hands it back unchanged.
 */
#include "remote_images/image_address.hpp"

#include "loomi/net/url.hpp"
#include "loomi/text/ascii.hpp"

namespace loomi::remote_images {

std::expected<std::string, std::string> checked_image_address(std::string_view url) {
  const std::string lowered = text::to_lower_ascii(url);
  std::size_t after_scheme = 0;
  if (lowered.starts_with("https://"))
    after_scheme = 8;
  else if (lowered.starts_with("http://"))
    after_scheme = 7;
  else
    return std::unexpected(std::string("only web addresses (http or https) are loaded"));

  const std::string_view rest = std::string_view(url).substr(after_scheme);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
  if (authority.find('@') != std::string_view::npos) {
    return std::unexpected(std::string("the address carries a user name or password"));
  }
  if (!net::origin_of(url))
    return std::unexpected(std::string("the address is not a valid web address"));
  return std::string(url);
}

}  // namespace loomi::remote_images

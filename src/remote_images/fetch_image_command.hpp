#pragma once

// Registers `fetch_image` {"url"} -> {"dataUrl"}: an image from another host in a reply, fetched
// by the core once the person pressed "Load image" on its card. The page itself may draw images
// only from our origin and data: addresses (see platform/content_policy.hpp), so no address in a
// reply can make the page send a request; this command is the one way such an image comes in.
// It sends a plain GET with no cookie and no credential, takes only an answer that is an image
// by its type and, for a raster type, by its first bytes, and fails with one readable text:
// "The image could not be loaded: <reason>".

#include <chrono>
#include <cstddef>

namespace loomi::app {
class CommandRegistry;
}

namespace loomi::remote_images {

struct ImageFetchLimits {
  // For the whole exchange, redirects included: the person is waiting on the card.
  std::chrono::milliseconds timeout{std::chrono::seconds(20)};
  // A data: address of the image crosses the bridge and sits in the page; larger pictures are
  // not what a chat reply shows.
  std::size_t max_image_bytes = 8 * 1024 * 1024;
};

void register_fetch_image_command(app::CommandRegistry& registry, ImageFetchLimits limits = {});

}  // namespace loomi::remote_images

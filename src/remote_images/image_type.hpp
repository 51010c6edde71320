#pragma once

// Which answers count as an image. A server names the type in Content-Type, but the label alone
// proves nothing: an HTML page sent as image/png would reach the page as an "image". So a raster
// type must also begin with its format's signature. SVG has none to check; it is accepted on its
// label, since the page only ever shows it through an <img>, where its scripts never run.

#include <optional>
#include <string_view>

namespace loomi::remote_images {

// The media type the image is shown as ("image/png", ...), for a Content-Type header value
// naming one of the accepted types (parameters and case ignored); nothing for any other.
std::optional<std::string_view> accepted_image_type(std::string_view content_type);

// Whether `bytes` begin as an image of `media_type` (one accepted_image_type answered) does.
bool begins_like(std::string_view media_type, std::string_view bytes);

}  // namespace loomi::remote_images

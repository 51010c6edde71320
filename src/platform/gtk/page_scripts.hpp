#pragma once

// Scripts the shell adds at the start of each of our documents.

#include <string>
#include <string_view>

#include "loomi/json/json.hpp"

namespace loomi::platform::gtk {

inline constexpr std::string_view bridge_handler_name = "loomi";
inline constexpr std::string_view opener_handler_name = "loomiOpener";

// window.__LOOMI_INTERNALS__: invoke(command, args) -> Promise of the answer, rejected with the
// message string; listen(event, handler) -> Promise of an unlisten function; unlisten(event, id).
std::string_view bridge_script();

// Sends a click on an outside link to the operating system instead of into the view: primary
// button without Meta or Alt, on a link with target "_blank" or clicked with Ctrl or Shift, whose
// scheme is http, https, mailto or tel.
std::string_view link_opener_script();

// The script that hands one event to every listener of a page.
std::string event_dispatch_script(std::string_view event, const Json& payload);

}  // namespace loomi::platform::gtk

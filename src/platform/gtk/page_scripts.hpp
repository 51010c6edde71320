#pragma once

// Scripts the shell adds at the start of the top frame of each of our documents. The message
// handlers to the core exist only in a script world of the shell's own, which the page's
// scripts and every frame inside the page cannot reach: the page talks to that world through
// window messages that the shell's script accepts only from the top frame's own window.

#include <string>
#include <string_view>

#include "loomi/json/json.hpp"

namespace loomi::platform::gtk {

inline constexpr std::string_view bridge_handler_name = "loomi";
inline constexpr std::string_view opener_handler_name = "loomiOpener";
// The script world that holds both handlers and the scripts that post to them.
inline constexpr std::string_view shell_world_name = "loomi-shell";

// In the page's world: window.__LOOMI_INTERNALS__: invoke(command, args) -> Promise of the
// answer, rejected with the message string; listen(event, handler) -> Promise of an unlisten
// function; unlisten(event, id). Arguments are sent with lone UTF-16 surrogates replaced by
// U+FFFD; a call nested deeper than the core reads is rejected here.
std::string_view bridge_script();

// In the shell's world: carries calls from the top frame's own window to the core and the
// answers back; refuses, with a message, calls posted from any other window.
std::string_view bridge_relay_script();

// In the shell's world: a person's click (never a script's) on a link in the top frame. One
// with target "_blank" or Ctrl or Shift, primary button without Meta or Alt, on an http, https,
// mailto or tel link goes to the operating system instead of into the view; any other is
// announced to the shell, which then knows the navigation that follows comes from the top frame.
std::string_view link_opener_script();

// The script that hands one event to every listener of a page.
std::string event_dispatch_script(std::string_view event, const Json& payload);

}  // namespace loomi::platform::gtk

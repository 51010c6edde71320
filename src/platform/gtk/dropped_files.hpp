#pragma once

// Hands files dropped on a view from another program to the page: the shell reads them (within
// the page's limits) and tells every page with the files-dropped event. A drag that started in
// this program, such as one a page began with file addresses of its own choosing, is never read.

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "platform/event_sink.hpp"

namespace loomi::platform::gtk {

// The event's payload for the files at `paths`, in order; see platform/dropped_files.hpp.
Json dropped_files(const std::vector<std::string>& paths);

void hand_dropped_files_to_page(WebKitWebView* view, EventSink& events);

}  // namespace loomi::platform::gtk

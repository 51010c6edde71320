/*
 * Grants the opener only to the window labelled exactly "main".
 */
#include "platform/link_opener.hpp"

namespace loomi::platform {

bool window_may_use_opener(std::string_view window_label) { return window_label == "main"; }

}  // namespace loomi::platform

#pragma once

// Trimming of UTF-8 text by the Unicode White_Space property (not only ASCII: a no-break space or
// an ideographic space around an event name goes too).

#include <string_view>

namespace loomi::model_api::detail {

std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace loomi::model_api::detail

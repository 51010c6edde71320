#pragma once

// How a fuzz check reports a broken property: a message on standard error, then abort, so both
// drivers (the random driver and the corpus replay) stop at once and the input that did it is
// kept.

#include <string_view>

namespace loomi::fuzz {

[[noreturn]] void fail_check(std::string_view property, std::string_view detail);

}  // namespace loomi::fuzz

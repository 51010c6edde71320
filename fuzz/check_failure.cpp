/*
 * Prints a failed check's property and detail to standard error, then aborts.
 */
#include "check_failure.hpp"

#include <cstdio>
#include <cstdlib>

namespace loomi::fuzz {

void fail_check(std::string_view property, std::string_view detail) {
  // The precisions bound the reads, as a string_view need not end in a null.
  std::fprintf(stderr, "fuzz check failed: %.*s\n%.*s\n", static_cast<int>(property.size()),
               property.data(), static_cast<int>(detail.size()), detail.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace loomi::fuzz

#pragma once

// A quick look at a text's raw UTF-8 bytes before the full check of snippet.hpp, for the search
// that reads messages in turn (a query of one- and two-character terms, which the trigram index
// cannot serve). Most texts lack a term, and bytes are compared far faster than text is decoded
// and folded. It may let through a text that lacks a term, never hold back one that holds all.
//
// SQLite's LIKE would do this inside SQLite, but it reads a text only up to its first NUL, so it
// would miss a match after one.

#include <string>
#include <string_view>
#include <vector>

#include "history/search_terms.hpp"

namespace loomi::history {

class BytePrefilter {
 public:
  explicit BytePrefilter(const SearchTerms& terms);
  bool may_hold_all(std::string_view text) const;

 private:
  // The terms whose only letters with case are ASCII, lower-cased; the others are left to the
  // full check, which folds case beyond ASCII.
  std::vector<std::string> lowered_terms_;
};

}  // namespace loomi::history

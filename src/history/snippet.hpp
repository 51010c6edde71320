#pragma once

// Whether a text holds every search term, and if so the piece of it a search hit shows: about
// 160 characters around the first match, runs of white space (line breaks too) as one space,
// "…" where it was cut, never inside a character; and the [start, end) of each match shown in
// UTF-16 code units of the snippet, which is what the page's strings count.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "history/search_terms.hpp"

namespace loomi::history {

inline constexpr std::size_t snippet_characters = 160;

struct Snippet {
  std::string text;
  std::vector<std::pair<std::size_t, std::size_t>> marks;
};

// One term, folded, with its search tables (Boyer-Moore: linear even for a long term of
// repeated characters). The term lives on the heap so the searcher's view of it survives moves.
struct TermSearcher {
  explicit TermSearcher(std::u32string folded_term);
  std::unique_ptr<const std::u32string> folded;
  std::boyer_moore_searcher<std::u32string::const_iterator> searcher;
};

// Compiled once per search, used on every candidate.
class TermMatcher {
 public:
  explicit TermMatcher(const SearchTerms& terms);
  // Nothing when `text` (valid UTF-8) lacks one of the terms.
  std::optional<Snippet> snippet(std::string_view text) const;

 private:
  std::vector<TermSearcher> terms_;
};

}  // namespace loomi::history

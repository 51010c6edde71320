#include "history/snippet.hpp"

#include <algorithm>
#include <functional>

#include "history/folded_text.hpp"

namespace loomi::history {

namespace {

// How much of the text before the first match the snippet shows, when there is enough after it.
constexpr std::size_t context_before = 40;
// How far a cut end may move to fall between words instead of inside one.
constexpr std::size_t word_boundary_reach = 12;
constexpr std::u32string_view ellipsis = U"\u2026";

using Span = std::pair<std::size_t, std::size_t>;

// The text with every run of white space as one space and none at either end. The terms hold
// no white space, so every match is the same run of characters here as in the text.
std::u32string collapse_white_space(std::u32string_view points) {
  std::u32string collapsed;
  collapsed.reserve(points.size());
  bool in_space = false;
  for (const char32_t point : points) {
    if (is_white_space(point)) {
      in_space = true;
      continue;
    }
    if (in_space && !collapsed.empty()) collapsed.push_back(U' ');
    in_space = false;
    collapsed.push_back(point);
  }
  return collapsed;
}

std::size_t find_term(std::u32string_view folded_text, const TermSearcher& term, std::size_t from) {
  if (from > folded_text.size()) return std::u32string_view::npos;
  const auto found = std::search(folded_text.begin() + static_cast<std::ptrdiff_t>(from),
                                 folded_text.end(), term.searcher);
  if (found == folded_text.end()) return std::u32string_view::npos;
  return static_cast<std::size_t>(found - folded_text.begin());
}

// The window of about `snippet_characters` around the first match, cut between words where one
// is near.
Span window_around(std::u32string_view text, Span first) {
  std::size_t start = first.first > context_before ? first.first - context_before : 0;
  std::size_t end = std::min(text.size(), start + snippet_characters);
  // Near the end of the text, show more of what comes before instead.
  if (end - start < snippet_characters)
    start = end > snippet_characters ? end - snippet_characters : 0;
  if (start > 0) {
    const std::size_t limit = std::min(first.first, start + word_boundary_reach);
    for (std::size_t i = start; i < limit; ++i) {
      if (text[i] == U' ') {
        start = i + 1;
        break;
      }
    }
  }
  if (end < text.size()) {
    const std::size_t limit =
        std::max(first.second, end > word_boundary_reach ? end - word_boundary_reach : 0);
    for (std::size_t i = end; i > limit; --i) {
      if (text[i - 1] == U' ') {
        end = i - 1;
        break;
      }
    }
  }
  return {start, end};
}

// Every match of every term that shows in the window, clipped to it, overlaps merged.
std::vector<Span> matches_in(std::u32string_view folded, Span window,
                             const std::vector<TermSearcher>& terms) {
  std::vector<Span> found;
  for (const auto& term : terms) {
    const std::size_t length = term.folded->size();
    const std::size_t from = window.first >= length ? window.first - length + 1 : 0;
    for (std::size_t at = find_term(folded, term, from);
         at != std::u32string_view::npos && at < window.second;
         at = find_term(folded, term, at + 1)) {
      found.emplace_back(std::max(at, window.first), std::min(at + length, window.second));
    }
  }
  std::ranges::sort(found);
  std::vector<Span> merged;
  for (const auto& span : found) {
    if (!merged.empty() && span.first < merged.back().second) {
      merged.back().second = std::max(merged.back().second, span.second);
    } else {
      merged.push_back(span);
    }
  }
  return merged;
}

}  // namespace

TermSearcher::TermSearcher(std::u32string folded_term)
    : folded(std::make_unique<const std::u32string>(std::move(folded_term))),
      searcher(folded->begin(), folded->end()) {}

TermMatcher::TermMatcher(const SearchTerms& terms) {
  for (const auto& term : terms.terms) terms_.emplace_back(fold_case(term));
}

std::optional<Snippet> TermMatcher::snippet(std::string_view text) const {
  const std::u32string collapsed = collapse_white_space(decode_utf8(text));
  const std::u32string folded = fold_case(collapsed);

  Span first{std::u32string::npos, 0};
  for (const auto& term : terms_) {
    const std::size_t at = find_term(folded, term, 0);
    if (at == std::u32string::npos) return std::nullopt;
    if (at < first.first) first = {at, at + term.folded->size()};
  }
  if (terms_.empty()) return std::nullopt;

  const Span window = window_around(collapsed, first);
  std::u32string shown;
  if (window.first > 0) shown += ellipsis;
  const std::size_t offset = shown.size();
  shown += std::u32string_view(collapsed).substr(window.first, window.second - window.first);
  if (window.second < collapsed.size()) shown += ellipsis;

  // Code points to UTF-16 units: the units before each code point of `shown`.
  std::vector<std::size_t> units(shown.size() + 1, 0);
  for (std::size_t i = 0; i < shown.size(); ++i) units[i + 1] = units[i] + utf16_length(shown[i]);

  Snippet result{encode_utf8(shown), {}};
  for (const auto& [start, end] : matches_in(folded, window, terms_)) {
    result.marks.emplace_back(units[offset + start - window.first],
                              units[offset + end - window.first]);
  }
  return result;
}

}  // namespace loomi::history

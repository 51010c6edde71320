/*
 * Rules out texts by comparing raw bytes, treating ASCII letters of either case as equal. The
 * constructor keeps the terms that can be compared this way, and may_hold_all asks for each of
 * them; a true answer still needs the full check.
 */
#include "history/byte_prefilter.hpp"

#include <algorithm>

#include "history/folded_text.hpp"
#include "loomi/text/ascii.hpp"

namespace loomi::history {

namespace {

char to_upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether `text` holds `lowered` with ASCII letters of either case.
bool holds_ignoring_ascii_case(std::string_view text, std::string_view lowered) {
  // Also keeps the subtraction for `last_start` from wrapping below zero.
  if (lowered.size() > text.size()) return false;
  const char lower = lowered.front();
  const char upper = to_upper_ascii(lower);
  const std::size_t last_start = text.size() - lowered.size();
  for (std::size_t at = 0; at <= last_start; ++at) {
    // Jump to the next possible first byte: memchr when case cannot differ.
    if (lower == upper) {
      // In "abc1" the term "12" can start at 2 at the latest; the "1" is found at 3, so the answer
      // is no.
      at = text.find(lower, at);
      if (at == std::string_view::npos || at > last_start) return false;
    } else if (text[at] != lower && text[at] != upper) {
      continue;
    }
    std::size_t k = 1;
    while (k < lowered.size() && text::to_lower_ascii(text[at + k]) == lowered[k]) ++k;
    if (k == lowered.size()) return true;
  }
  return false;
}

bool only_ascii_letters_have_case(std::u32string_view term) {
  return std::ranges::none_of(term,
                              [](char32_t point) { return point >= 0x80 && has_case(point); });
}

}  // namespace

BytePrefilter::BytePrefilter(const SearchTerms& terms) {
  for (const auto& term : terms.terms) {
    if (only_ascii_letters_have_case(term))
      lowered_terms_.push_back(text::to_lower_ascii(encode_utf8(term)));
  }
}

bool BytePrefilter::may_hold_all(std::string_view text) const {
  // With no terms kept this is true, and every text goes on to the full check.
  return std::ranges::all_of(lowered_terms_, [text](const std::string& term) {
    return holds_ignoring_ascii_case(text, term);
  });
}

}  // namespace loomi::history

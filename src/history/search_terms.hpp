#pragma once

// What the user typed into the search box, as terms: pieces between runs of white space, each
// to be found as a substring ignoring case. Text, never query syntax: quotes, stars, minus
// signs, colons, parentheses, AND, OR, NOT and NEAR are searched for like any letters.
//
// The trigram index can only look up pieces of three characters or more: the MATCH expression
// holds every piece of the terms it can look up (runs of three characters or more between NULs,
// quotes, backslashes and control characters) as a quoted FTS5 string, joined with AND. What it
// finds is a superset of the hits; the terms themselves are checked on every candidate after
// (snippet.hpp). A query with no such piece is served by reading the texts in turn.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomi::history {

inline constexpr std::size_t trigram_length = 3;

struct SearchTerms {
  std::vector<std::u32string> terms;  // as typed, one of each (ignoring case), in order
};

// Nothing but white space gives no terms.
SearchTerms split_search_terms(std::string_view query);

// The FTS5 MATCH expression, or nothing when no term holds a piece of three characters.
std::optional<std::string> match_expression(const SearchTerms& terms);

}  // namespace loomi::history

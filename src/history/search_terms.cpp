#include "history/search_terms.hpp"

#include <algorithm>

#include "history/folded_text.hpp"

namespace loomi::history {

namespace {

// Bounds that keep a pathological query (ten thousand characters, thousands of words) cheap for
// SQLite. Leaving pieces out only widens the candidates; the terms are checked in full after.
constexpr std::size_t max_index_pieces = 16;
constexpr std::size_t max_piece_characters = 64;

// An FTS5 string: whatever it holds is text to find, never query syntax. (Pieces hold no quote
// today; doubling one keeps this true whatever a piece may hold tomorrow.)
std::string quoted_fts_string(std::u32string_view piece) {
  std::string quoted = "\"";
  for (const char32_t point : piece) {
    quoted += point == U'"' ? std::string("\"\"") : encode_utf8(std::u32string_view(&point, 1));
  }
  quoted += '"';
  return quoted;
}

// Characters the index reads escaped (see schema.cpp): a piece for the index never holds one.
bool is_escaped_in_index(char32_t point) { return point < 0x20 || point == U'"' || point == U'\\'; }

// The parts of a term the index can look up: the runs between escaped characters of three
// characters or more, each cut to a bounded prefix.
std::vector<std::u32string_view> index_pieces(std::u32string_view term) {
  std::vector<std::u32string_view> pieces;
  std::size_t start = 0;
  while (start <= term.size()) {
    std::size_t end = start;
    while (end < term.size() && !is_escaped_in_index(term[end])) ++end;
    const auto piece = term.substr(start, end - start);
    if (piece.size() >= trigram_length) pieces.push_back(piece.substr(0, max_piece_characters));
    start = end + 1;
  }
  return pieces;
}

}  // namespace

SearchTerms split_search_terms(std::string_view query) {
  SearchTerms result;
  std::vector<std::u32string> seen;
  for (auto& term : split_at_white_space(decode_utf8(query))) {
    auto folded = fold_case(term);
    if (std::ranges::find(seen, folded) != seen.end()) continue;
    seen.push_back(std::move(folded));
    result.terms.push_back(std::move(term));
  }
  return result;
}

std::optional<std::string> match_expression(const SearchTerms& terms) {
  std::string expression;
  std::size_t pieces = 0;
  for (const auto& term : terms.terms) {
    for (const auto piece : index_pieces(term)) {
      if (pieces++ == max_index_pieces) return expression;
      if (!expression.empty()) expression += " AND ";
      expression += quoted_fts_string(piece);
    }
  }
  if (expression.empty()) return std::nullopt;
  return expression;
}

}  // namespace loomi::history

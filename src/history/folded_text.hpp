#pragma once

// Text as the history compares it: decoded into code points, with case folded so that a search
// or a title filter ignores case. Folding is one code point to one code point, so a match in the
// folded text is a match at the same place in the text as written.
//
// Folded: ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic, Armenian and the full-width Latin
// letters. Every pair folded here is folded alike by SQLite's trigram index, so whatever matches
// here was among the index's candidates. Scripts without case (CJK, Arabic, ...) match exactly.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace loomi::history {

// The code points of valid UTF-8 text.
std::u32string decode_utf8(std::string_view text);
std::string encode_utf8(std::u32string_view points);

char32_t fold_case(char32_t point);
std::u32string fold_case(std::u32string_view points);

// True for a code point that another one folds to or that folds to another.
bool has_case(char32_t point);

// Characters with the Unicode White_Space property.
bool is_white_space(char32_t point);

// How many UTF-16 code units the code point takes: what JavaScript's string length counts.
std::size_t utf16_length(char32_t point);

// The text's pieces between runs of white space.
std::vector<std::u32string> split_at_white_space(std::u32string_view points);

// Whether `haystack` holds `needle` ignoring case (both as written, folded here).
bool contains_ignoring_case(std::u32string_view haystack, std::u32string_view needle);

}  // namespace loomi::history

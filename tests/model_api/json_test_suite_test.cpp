// Every file of the JSONTestSuite parsing corpus through the reader used for the service's text.
// y_ files must read, n_ files must be refused, and each i_ file (where the standard lets a
// parser choose) has the outcome written down below with the reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "loomi/model_api/outside_json.hpp"

namespace loomi::model_api {
namespace {

// The macro must be defined when this is compiled and must expand to something a path can be built
// from.
const std::filesystem::path corpus = LOOMI_JSON_TEST_SUITE;

std::string contents(const std::filesystem::path& path) {
  // Binary mode hands the reader the bytes exactly as stored, which matters for the files whose
  // point is their encoding.
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Directory iteration has no specified order. The map sorts by file name, which gives stable
// failure output and lets the i_ test compare its names with the table's directly.
std::map<std::string, std::string> files_starting_with(char kind) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::string name = entry.path().filename().string();
    // For kind 'y' the prefix is "y_"; the underscore keeps out other files that merely begin with
    // that letter.
    if (name.starts_with(std::string(1, kind) + "_")) files.emplace(name, contents(entry.path()));
  }
  return files;
}

enum class Outcome { read, refused };

// Only the outcome decides a test. The reason is text for the failure message, so changing it
// cannot change a result.
struct ImplementationDefined {
  Outcome outcome;
  const char* reason;
};

// Must be keyed by the exact file name. Numbers show the pattern: too small for a double is read
// as 0.0, an integer beyond 64 bits is read as a double, and a number too large even for a double
// is refused.
const std::map<std::string, ImplementationDefined> implementation_defined = {
    {"i_number_double_huge_neg_exp.json", {Outcome::read, "underflows to 0.0"}},
    {"i_number_huge_exp.json", {Outcome::refused, "exponent overflows a double"}},
    {"i_number_neg_int_huge_exp.json", {Outcome::refused, "overflows a double"}},
    {"i_number_pos_double_huge_exp.json", {Outcome::refused, "overflows a double"}},
    {"i_number_real_neg_overflow.json", {Outcome::refused, "overflows a double"}},
    {"i_number_real_pos_overflow.json", {Outcome::refused, "overflows a double"}},
    {"i_number_real_underflow.json", {Outcome::read, "underflows to 0.0"}},
    {"i_number_too_big_neg_int.json", {Outcome::read, "beyond 64 bits: kept as a double"}},
    {"i_number_too_big_pos_int.json", {Outcome::read, "beyond 64 bits: kept as a double"}},
    {"i_number_very_big_negative_int.json", {Outcome::read, "beyond 64 bits: kept as a double"}},
    {"i_object_key_lone_2nd_surrogate.json", {Outcome::refused, "unpaired surrogate escape"}},
    {"i_string_1st_surrogate_but_2nd_missing.json", {Outcome::refused, "unpaired surrogate"}},
    {"i_string_1st_valid_surrogate_2nd_invalid.json", {Outcome::refused, "unpaired surrogate"}},
    {"i_string_UTF-16LE_with_BOM.json", {Outcome::refused, "UTF-16 holds NUL bytes"}},
    {"i_string_UTF-8_invalid_sequence.json", {Outcome::refused, "ill-formed UTF-8"}},
    {"i_string_UTF8_surrogate_U+D800.json", {Outcome::refused, "UTF-8 of a surrogate"}},
    {"i_string_incomplete_surrogate_and_escape_valid.json",
     {Outcome::refused, "unpaired surrogate"}},
    {"i_string_incomplete_surrogate_pair.json", {Outcome::refused, "unpaired surrogate"}},
    {"i_string_incomplete_surrogates_escape_valid.json", {Outcome::refused, "two high surrogates"}},
    {"i_string_invalid_lonely_surrogate.json", {Outcome::refused, "unpaired surrogate"}},
    {"i_string_invalid_surrogate.json", {Outcome::refused, "unpaired surrogate"}},
    {"i_string_invalid_utf-8.json", {Outcome::refused, "ill-formed UTF-8"}},
    {"i_string_inverted_surrogates_U+1D11E.json", {Outcome::refused, "low before high"}},
    {"i_string_iso_latin_1.json", {Outcome::refused, "Latin-1 is not UTF-8"}},
    {"i_string_lone_second_surrogate.json", {Outcome::refused, "unpaired surrogate"}},
    {"i_string_lone_utf8_continuation_byte.json", {Outcome::refused, "ill-formed UTF-8"}},
    {"i_string_not_in_unicode_range.json", {Outcome::refused, "beyond U+10FFFF"}},
    {"i_string_overlong_sequence_2_bytes.json", {Outcome::refused, "overlong UTF-8"}},
    {"i_string_overlong_sequence_6_bytes.json", {Outcome::refused, "overlong UTF-8"}},
    {"i_string_overlong_sequence_6_bytes_null.json", {Outcome::refused, "overlong UTF-8"}},
    {"i_string_truncated-utf-8.json", {Outcome::refused, "ill-formed UTF-8"}},
    {"i_string_utf16BE_no_BOM.json", {Outcome::refused, "UTF-16 holds NUL bytes"}},
    {"i_string_utf16LE_no_BOM.json", {Outcome::refused, "UTF-16 holds NUL bytes"}},
    {"i_structure_500_nested_arrays.json", {Outcome::refused, "deeper than the nesting limit"}},
    {"i_structure_UTF-8_BOM_empty_object.json", {Outcome::read, "a leading BOM is skipped"}},
};

TEST(JsonTestSuite, ReadsEveryValidFile) {
  const auto files = files_starting_with('y');
  // Without a lower bound, an empty directory would leave the loop nothing to check and the test
  // would pass. ASSERT stops here instead.
  ASSERT_GE(files.size(), 90u) << "corpus not found at " << corpus;
  for (const auto& [name, text] : files) {
    const auto value = read_outside_json(text);
    // The streamed message is evaluated only when the check fails, so error() is not called on a
    // result that holds a value.
    EXPECT_TRUE(value.has_value()) << name << ": " << value.error();
  }
}

TEST(JsonTestSuite, RefusesEveryInvalidFile) {
  const auto files = files_starting_with('n');
  // Guards against the same empty pass as in the test for valid files, with a bound suited to the
  // n_ files.
  ASSERT_GE(files.size(), 180u) << "corpus not found at " << corpus;
  for (const auto& [name, text] : files) {
    EXPECT_FALSE(read_outside_json(text).has_value()) << name;
  }
}

TEST(JsonTestSuite, TreatsEachImplementationDefinedFileAsWrittenDown) {
  const auto files = files_starting_with('i');
  // The table names exactly the corpus's i_ files, so a new one cannot slip by unjudged.
  std::vector<std::string> in_corpus;
  // Both name lists come out of maps with the same string ordering, so they are equal exactly when
  // the two sets of names are equal, and no sorting is needed.
  std::vector<std::string> in_table;
  for (const auto& entry : files) in_corpus.push_back(entry.first);
  for (const auto& entry : implementation_defined) in_table.push_back(entry.first);
  // Has to be fatal: the loop below looks each file up with at(), which throws for a name the
  // table lacks.
  ASSERT_EQ(in_corpus, in_table);
  for (const auto& [name, text] : files) {
    const auto& expected = implementation_defined.at(name);
    // Compares two booleans, so a file that is unexpectedly read fails just as one that is
    // unexpectedly refused.
    EXPECT_EQ(read_outside_json(text).has_value(), expected.outcome == Outcome::read)
        << name << " (" << expected.reason << ")";
  }
}

TEST(OutsideJson, RefusesANulByteTheParserWouldTakeForTheEnd) {
  using namespace std::string_literals;
  // The control case: the same array without the extra byte is read, so the refusal of its
  // counterpart below is due to the NUL alone.
  EXPECT_TRUE(read_outside_json("[1]").has_value());
  // The s suffix keeps the bytes from the NUL onward. A plain literal converted to a string would
  // stop there, turning the first case into the valid "[1]".
  for (const std::string& text : {"[1]\0"s, "1\0garbage"s, "{\"a\":1}\0"s, "\0"s}) {
    // The length identifies the failing case, since text containing a NUL prints poorly: the four
    // are 4, 9, 8 and 1 bytes long.
    EXPECT_FALSE(read_outside_json(text).has_value()) << text.size();
  }
}

}  // namespace
}  // namespace loomi::model_api

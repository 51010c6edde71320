// How search text becomes the index's MATCH expression and the quick look at bytes, and the
// promise the search rests on: every pair of characters folded alike here is folded alike by
// SQLite's trigram index, so the index never leaves out a text the check here would accept.

#include <gmock/gmock.h>

#include "history/byte_prefilter.hpp"
#include "history/folded_text.hpp"
#include "history/search_terms.hpp"
#include "history/sqlite_database.hpp"

namespace loomi::history {
namespace {

using ::testing::ElementsAre;

// Each point that folding changes is stored as a text of three copies of itself, with its code as
// the rowid, and then looked up by three copies of its folded form. Three is the least that works:
// the trigram tokenizer makes tokens of three characters, so a shorter text would leave nothing to
// match.
TEST(CaseFolding, EveryPairFoldedHereIsFoldedAlikeByTheTrigramIndex) {
  auto database = SqliteDatabase::open(":memory:", OpenMode::read_write_create);
  ASSERT_TRUE(database);
  ASSERT_TRUE(
      database->execute("CREATE VIRTUAL TABLE texts USING fts5 (body, tokenize = 'trigram')"));
  auto insert = database->prepare("INSERT INTO texts (rowid, body) VALUES (?1, ?2)");
  ASSERT_TRUE(insert);
  std::vector<char32_t> folded_points;
  for (char32_t point = 0x41; point < 0x10000; ++point) {
    // Surrogates have no valid UTF-8 form, so they can be neither stored nor searched.
    if (point >= 0xD800 && point <= 0xDFFF) continue;
    if (fold_case(point) == point) continue;
    EXPECT_TRUE(has_case(point)) << std::hex << static_cast<unsigned>(point);
    EXPECT_TRUE(has_case(fold_case(point))) << std::hex << static_cast<unsigned>(point);
    folded_points.push_back(point);
    // SQLite refuses to bind to a statement that was stepped and not reset, so the reset comes
    // first on each turn.
    insert->reset();
    ASSERT_TRUE(insert->bind_int64(1, point));
    ASSERT_TRUE(insert->bind_text(2, encode_utf8(std::u32string(3, point))));
    ASSERT_TRUE(insert->run());
  }
  EXPECT_GT(folded_points.size(), 350U) << "ASCII, Latin, Greek, Cyrillic and Armenian letters";
  auto find = database->prepare("SELECT rowid FROM texts WHERE texts MATCH ?1");
  ASSERT_TRUE(find);
  for (const char32_t point : folded_points) {
    find->reset();
    const auto lower = encode_utf8(std::u32string(3, fold_case(point)));
    // The double quotes make the letters an FTS5 string, so none is read as query syntax.
    ASSERT_TRUE(find->bind_text(1, "\"" + lower + "\""));
    std::vector<std::int64_t> rows;
    while (*find->step()) rows.push_back(find->column_int64(0));
    // Points that share a folded form answer the same query, so the point is looked for among the
    // rows, not expected alone.
    EXPECT_NE(std::ranges::find(rows, static_cast<std::int64_t>(point)), rows.end())
        << "U+" << std::hex << static_cast<unsigned>(point) << " is not found by its lower case";
  }
}

// U+3000, the ideographic space, splits like a tab or a newline. The first spelling wins: "FOO"
// and the last "bar" are dropped, while "Bar" keeps its capital.
TEST(SearchTerms, AreSplitAtAnyWhiteSpaceAndKeptOnceIgnoringCase) {
  const auto terms = split_search_terms(" foo\tBar\u3000baz\nFOO bar ");
  std::vector<std::string> texts;
  for (const auto& term : terms.terms) texts.push_back(encode_utf8(term));
  EXPECT_THAT(texts, ElementsAre("foo", "Bar", "baz"));
}

struct Filters {
  std::string query;
  std::optional<std::string> match;
};

void PrintTo(const Filters& filters, std::ostream* out) { *out << filters.query; }

class SqliteFilters : public ::testing::TestWithParam<Filters> {};

TEST_P(SqliteFilters, HoldTheTermsAsTextOnly) {
  const auto terms = split_search_terms(GetParam().query);
  EXPECT_EQ(match_expression(terms), GetParam().match);
}

using namespace std::string_literals;

// Terms are cut at double quotes, backslashes and NUL, and pieces under three characters are
// dropped: in the second query "hi" and the closing bracket are too short. Characters count, not
// bytes: 日本 is six bytes but two characters, so no expression is left.
INSTANTIATE_TEST_SUITE_P(
    Queries, SqliteFilters,
    ::testing::Values(Filters{"foo AND bar", "\"foo\" AND \"AND\" AND \"bar\""},
                      Filters{"say \"hi\" useEffect(\"dep\")",
                              "\"say\" AND \"useEffect(\" AND \"dep\""},
                      Filters{"NEAR(a b) x", "\"NEAR(a\""},
                      Filters{"abc\0def"s, "\"abc\" AND \"def\""},
                      Filters{"back\\slash", "\"back\" AND \"slash\""},
                      Filters{"ab %_ \\", std::nullopt}, Filters{"日本 x", std::nullopt}));

struct Prefiltered {
  std::string query;
  std::string text;
  // False is a firm no; true only means that the full check must still decide.
  bool may_hold;
};

void PrintTo(const Prefiltered& prefiltered, std::ostream* out) { *out << prefiltered.query; }

class QuickLook : public ::testing::TestWithParam<Prefiltered> {};

TEST_P(QuickLook, NeverHoldsBackATextThatHoldsEveryTerm) {
  const BytePrefilter prefilter(split_search_terms(GetParam().query));
  EXPECT_EQ(prefilter.may_hold_all(GetParam().text), GetParam().may_hold);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, QuickLook,
    ::testing::Values(Prefiltered{"FOO", "a foo b", true}, Prefiltered{"ab", "xAB", true},
                      Prefiltered{"ab cd", "ab only", false}, Prefiltered{"q", "none here", false},
                      Prefiltered{"日本", "日本語", true}, Prefiltered{"日本", "中文", false},
                      Prefiltered{"a\0b"s, "x a\0b y"s, true}, Prefiltered{"a\0b"s, "a b"s, false},
                      Prefiltered{":", "std::expected", true},
                      // Case beyond ASCII is left to the full check: such a term never holds back.
                      Prefiltered{"é", "É", true}, Prefiltered{"жx", "ЖX", true}));

// The index gets at most 64 characters of a term and 16 terms: each term brings two quotes, so a
// hundred words give 32.
TEST(SqliteFilters, ALongQueryIsCutForTheIndexOnly) {
  const auto terms = split_search_terms(std::string(10'000, 'x'));
  const auto match = match_expression(terms);
  ASSERT_TRUE(match);
  EXPECT_EQ(*match, "\"" + std::string(64, 'x') + "\"");
  std::string many;
  for (int index = 0; index < 100; ++index) many += "word" + std::to_string(index) + " ";
  EXPECT_EQ(std::ranges::count(*match_expression(split_search_terms(many)), '"'), 32);
}

}  // namespace
}  // namespace loomi::history

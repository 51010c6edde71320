// The search finds exactly the messages that hold every term literally, ignoring case: what the
// user types is text, never query syntax, whatever characters it holds.

#include <gmock/gmock.h>

#include <algorithm>

#include "history_fixture.hpp"

namespace loomi::history::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Pair;

using namespace std::string_literals;

const std::string long_run(12'000, 'y');

// One conversation, one message per position; its title holds none of the queries' words.
const std::vector<std::string> corpus = {
    "foo AND bar",                          // 0
    "foo bar",                              // 1
    "say \"hello\" to them",                // 2
    "it's fine",                            // 3
    "glob *.cpp files",                     // 4
    "pass -foo to disable",                 // 5
    "key a:b value",                        // 6
    "NEAR(a b) is syntax",                  // 7
    "OR gate and NOT gate",                 // 8
    "open ( and close )",                   // 9
    "caret ^ here",                         // 10
    "useEffect(() => {}, [deps])",          // 11
    "return std::expected<int, Error>{};",  // 12
    "edit src/app/router.cpp now",          // 13
    "日本語のテキストです",                 // 14
    "nul\0inside text"s,                    // 15
    "go to: a",                             // 16
    "UPPER Case Words",                     // 17
    "emoji 😀 then needle",                  // 18
    long_run,                               // 19
};

struct SearchCase {
  std::string label;
  std::string query;
  std::vector<std::int64_t> positions;  // ascending
};

void PrintTo(const SearchCase& search_case, std::ostream* out) { *out << search_case.label; }

class SearchTable : public StoreTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchTable, FindsExactlyTheMessagesHoldingEveryTerm) {
  auto store = open_store();
  std::vector<HistoryMessage> messages;
  for (const auto& content : corpus) messages.push_back(user(content));
  save(store, "thread-1-corpus", 0, messages);
  ASSERT_TRUE(store.rename("thread-1-corpus", "zz"));

  auto answer = store.search(GetParam().query, 200);
  ASSERT_TRUE(answer) << answer.error();
  std::vector<std::int64_t> positions;
  for (const auto& [conversation, position] : hit_places(*answer)) positions.push_back(position);
  std::ranges::sort(positions);
  EXPECT_THAT(positions, ElementsAreArray(GetParam().positions));
}

INSTANTIATE_TEST_SUITE_P(
    HostileAndOrdinaryQueries, SearchTable,
    ::testing::Values(
        SearchCase{"double_quote", "\"", {2}}, SearchCase{"quoted_word", "\"hello\"", {2}},
        SearchCase{"unbalanced_quote", "\"foo", {}}, SearchCase{"single_quote", "'", {3}},
        SearchCase{"star", "*", {4}}, SearchCase{"minus_word", "-foo", {5}},
        SearchCase{"colon", "a:b", {6}}, SearchCase{"near_group", "NEAR(a b)", {7}},
        SearchCase{"and_word", "AND", {0, 8, 9}}, SearchCase{"or_word", "OR", {8, 12, 17}},
        SearchCase{"not_word", "NOT", {8}}, SearchCase{"open_parenthesis", "(", {7, 9, 11}},
        SearchCase{"close_parenthesis", ")", {7, 9, 11}}, SearchCase{"caret", "^", {10}},
        SearchCase{"and_between_words", "foo AND bar", {0}},
        SearchCase{"two_words", "foo bar", {0, 1}}, SearchCase{"identifier", "useEffect", {11}},
        SearchCase{"identifier_other_case", "USEEFFECT", {11}},
        SearchCase{"qualified_name", "std::expected", {12}},
        SearchCase{"path", "src/app/router.cpp", {13}},
        SearchCase{"japanese_substring", "本語の", {14}},
        SearchCase{"japanese_word", "テキスト", {14}},
        SearchCase{"nul_inside", "nul\0inside"s, {15}}, SearchCase{"nul_alone", "\0"s, {15}},
        SearchCase{"words_after_a_nul", "inside text", {15}},
        SearchCase{"one_character_alone", ":", {6, 12, 16}},
        SearchCase{"two_characters_alone", "go", {16}},
        SearchCase{"two_characters_with_longer", "to them", {2}},
        SearchCase{"two_characters_with_longer_elsewhere", "go fine", {}},
        SearchCase{"mixed_case_words", "upper CASE", {17}},
        SearchCase{"emoji_and_word", "😀 then", {18}},
        SearchCase{"ten_thousand_absent", std::string(10'000, 'x'), {}},
        SearchCase{"ten_thousand_present", std::string(10'000, 'y'), {19}},
        SearchCase{"blank", " \t\n ", {}}),
    [](const ::testing::TestParamInfo<SearchCase>& param_info) { return param_info.param.label; });

class SearchOrder : public StoreTest {};

TEST_F(SearchOrder, TitlesComeFirstThenMessagesNewestFirst) {
  auto store = open_store();
  save(store, "thread-1-older", 0,
       {user("Lifetimes in Rust"), assistant("lifetimes tie references")});
  save(store, "thread-2-newer", 0, {user("Something else"), assistant("more about lifetimes")});
  save(store, "thread-1-older", 2, {user("and lifetimes again")});
  // A title made from the first prompt is found through that prompt; one the user gave, itself.
  auto derived = store.search("lifetimes", 50);
  ASSERT_TRUE(derived) << derived.error();
  EXPECT_THAT(hit_places(*derived),
              ElementsAre(Pair("thread-1-older", 2), Pair("thread-2-newer", 1),
                          Pair("thread-1-older", 1), Pair("thread-1-older", 0)));
  ASSERT_TRUE(store.rename("thread-1-older", "Rust lifetimes, explained"));
  auto answer = store.search("lifetimes", 50);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_THAT(
      hit_places(*answer),
      ElementsAre(Pair("thread-1-older", -1), Pair("thread-1-older", 2), Pair("thread-2-newer", 1),
                  Pair("thread-1-older", 1), Pair("thread-1-older", 0)));
  const Json& title_hit = answer->at("hits").at(0);
  EXPECT_EQ(title_hit.at("title"), "Rust lifetimes, explained");
  EXPECT_EQ(title_hit.at("updated_at").get<std::int64_t>(), now_ms_);
}

TEST_F(SearchOrder, ShortTermsAloneReadOnlyTheNewestTenThousandMessages) {
  auto store = open_store();
  std::vector<HistoryMessage> messages{assistant("the oldest says zq")};
  for (int index = 0; index < 10'000; ++index) messages.push_back(assistant("filler " + std::to_string(index)));
  messages.push_back(assistant("the newest says zq"));
  save(store, "thread-1-long", 0, messages);
  auto answer = store.search("zq", 50);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_THAT(hit_places(*answer), ElementsAre(Pair("thread-1-long", 10'001)));
  // With a longer term beside it the index finds every candidate, however old.
  auto indexed = store.search("zq says", 50);
  ASSERT_TRUE(indexed) << indexed.error();
  EXPECT_THAT(hit_places(*indexed), ElementsAre(Pair("thread-1-long", 10'001), Pair("thread-1-long", 0)));
}

TEST_F(SearchOrder, TheLimitKeepsTheNewest) {
  auto store = open_store();
  std::vector<HistoryMessage> messages;
  for (int index = 0; index < 30; ++index)
    messages.push_back(assistant("needle " + std::to_string(index)));
  save(store, "thread-1-many", 0, messages);
  auto answer = store.search("needle", 3);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_THAT(hit_places(*answer), ElementsAre(Pair("thread-1-many", 29), Pair("thread-1-many", 28),
                                               Pair("thread-1-many", 27)));
  // Short terms alone read the messages in turn and stop as well.
  auto short_answer = store.search("le", 2);
  ASSERT_TRUE(short_answer) << short_answer.error();
  EXPECT_THAT(hit_places(*short_answer),
              ElementsAre(Pair("thread-1-many", 29), Pair("thread-1-many", 28)));
}

TEST_F(SearchOrder, CaseIsIgnoredBeyondAsciiWhereTheScriptHasIt) {
  auto store = open_store();
  save(store, "thread-1-cases", 0,
       {user("ПРИВЕТ мир"), assistant("ΣΟΦΙΑ and Ärger"), assistant("Ё"), assistant("ß stays")});
  ASSERT_TRUE(store.rename("thread-1-cases", "zz"));
  const std::vector<std::pair<std::string, std::vector<std::int64_t>>> cases = {
      {"привет", {0}}, {"σοφια", {1}}, {"ärger", {1}}, {"ё", {2}}, {"SS", {}}};
  for (const auto& [query, expected] : cases) {
    SCOPED_TRACE(query);
    auto answer = store.search(query, 50);
    ASSERT_TRUE(answer) << answer.error();
    std::vector<std::int64_t> positions;
    for (const auto& [conversation, position] : hit_places(*answer)) positions.push_back(position);
    EXPECT_THAT(positions, ElementsAreArray(expected));
  }
}

}  // namespace
}  // namespace loomi::history::testing

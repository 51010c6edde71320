// The search: titles the user gave first, then messages, newest first. A title made from the
// first prompt gives no hit of its own: that prompt is found as a message. The trigram index
// finds the candidates when a term has a piece of three characters or more; otherwise the newest
// messages are read in turn, at most `short_terms_scan_limit` of them, with a quick look at their
// bytes first (byte_prefilter.hpp), so a search for "go" never holds up the saves behind it for
// long. Every candidate is
// then checked for every term here, where the snippet and its marks are made, and the reading
// stops as soon as enough hits are found. ORDER BY rowid DESC is served by the index itself, so
// a common word does not sort every message that holds it.

#include "history/byte_prefilter.hpp"
#include "history/history_store.hpp"
#include "history/search_terms.hpp"
#include "history/snippet.hpp"
#include "history/store_state.hpp"
#include "history/text_rules.hpp"

namespace loomi::history {

namespace {

// How many of the newest messages a query of one- and two-character terms alone reads: about a
// tenth of a second of reading.
constexpr std::int64_t short_terms_scan_limit = 10'000;

Json hit_json(std::string_view conversation_id, std::string_view title,
              std::optional<std::int64_t> position, Snippet snippet, std::int64_t updated_at) {
  Json marks = Json::array();
  for (const auto& [start, end] : snippet.marks) marks.push_back(Json::array({start, end}));
  Json hit = Json::object();
  hit["conversation_id"] = conversation_id;
  hit["title"] = title;
  hit["position"] = position ? Json(*position) : Json(nullptr);
  hit["snippet"] = std::move(snippet.text);
  hit["marks"] = std::move(marks);
  hit["updated_at"] = updated_at;
  return hit;
}

class HitCollector {
 public:
  HitCollector(const TermMatcher& matcher, std::uint32_t limit)
      : matcher_(matcher), limit_(limit) {}
  bool full() const { return hits_.size() >= limit_; }
  void offer(std::string_view text, std::string_view conversation_id, std::string_view title,
             std::optional<std::int64_t> position, std::int64_t updated_at) {
    if (auto snippet = matcher_.snippet(text)) {
      hits_.push_back(hit_json(conversation_id, title, position, std::move(*snippet), updated_at));
    }
  }
  Json take() { return std::move(hits_); }

 private:
  const TermMatcher& matcher_;
  std::uint32_t limit_;
  Json hits_ = Json::array();
};

// Where the candidates come from: the index (a MATCH expression) or every row in turn (a
// prefilter on its bytes).
struct Candidates {
  std::optional<std::string> match;
  BytePrefilter prefilter;
};

SqliteResult<void> collect_title_hits(SqliteDatabase& database, const Candidates& candidates,
                                      HitCollector& hits) {
  auto statement = database.prepare(
      candidates.match
          ? "SELECT id, title, updated_at FROM conversations WHERE title_set_by_user = 1 AND "
            "row_id IN (SELECT rowid FROM conversation_titles WHERE conversation_titles MATCH ?1) "
            "ORDER BY updated_at DESC, row_id DESC"
          : "SELECT id, title, updated_at FROM conversations WHERE title_set_by_user = 1 "
            "ORDER BY updated_at DESC, row_id DESC");
  if (!statement) return std::unexpected(std::move(statement.error()));
  if (candidates.match) {
    if (auto bound = statement->bind_text(1, *candidates.match); !bound) return bound;
  }
  while (!hits.full()) {
    auto row = statement->step();
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) break;
    const std::string_view title = statement->column_text(1);
    if (!candidates.match && !candidates.prefilter.may_hold_all(title)) continue;
    hits.offer(title, statement->column_text(0), title, std::nullopt, statement->column_int64(2));
  }
  return {};
}

SqliteResult<void> collect_message_hits(SqliteDatabase& database, const Candidates& candidates,
                                        HitCollector& hits) {
  // The index gives ids alone; reading every row in turn gives its text to look at first.
  auto source = database.prepare(
      candidates.match
          ? "SELECT rowid, NULL FROM message_texts WHERE message_texts MATCH ?1 ORDER BY rowid DESC"
          : "SELECT id, content FROM messages ORDER BY id DESC LIMIT ?1");
  auto message = database.prepare(
      "SELECT m.content, m.conversation_id, c.title, m.position, c.updated_at "
      "FROM messages m JOIN conversations c ON c.id = m.conversation_id WHERE m.id = ?1");
  if (!source) return std::unexpected(std::move(source.error()));
  if (!message) return std::unexpected(std::move(message.error()));
  if (candidates.match) {
    if (auto bound = source->bind_text(1, *candidates.match); !bound) return bound;
  } else if (auto bound = source->bind_int64(1, short_terms_scan_limit); !bound) {
    return bound;
  }
  while (!hits.full()) {
    auto row = source->step();
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) break;
    if (!candidates.match && !candidates.prefilter.may_hold_all(source->column_text(1))) continue;
    message->reset();
    (void)message->bind_int64(1, source->column_int64(0));
    auto found = message->step();
    if (!found) return std::unexpected(std::move(found.error()));
    if (!*found) continue;
    hits.offer(message->column_text(0), message->column_text(1), message->column_text(2),
               message->column_int64(3), message->column_int64(4));
  }
  return {};
}

}  // namespace

std::expected<Json, std::string> HistoryStore::search(std::string_view query, std::uint32_t limit) {
  if (auto checked = check_text(query, "search text"); !checked) {
    return std::unexpected(checked.error());
  }
  const SearchTerms terms = split_search_terms(query);
  Json answer = Json::object();
  if (terms.terms.empty() || limit == 0) {
    answer["hits"] = Json::array();
    return answer;
  }
  auto database = state_->readable();
  if (!database) return std::unexpected(std::move(database.error()));

  const TermMatcher matcher(terms);
  const Candidates candidates{match_expression(terms), BytePrefilter(terms)};
  HitCollector hits(matcher, limit);
  auto found = collect_title_hits(**database, candidates, hits);
  if (found) found = collect_message_hits(**database, candidates, hits);
  if (!found) return std::unexpected(read_failure(found.error()));
  answer["hits"] = hits.take();
  return answer;
}

}  // namespace loomi::history

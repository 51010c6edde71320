#include "history_generator.hpp"

#include <algorithm>
#include <cmath>

#include "seeded_random.hpp"
#include "text_corpus.hpp"

namespace loomi::bench {
namespace {

// The newest conversation is from this moment; the oldest about two years before it. A fixed
// moment keeps the file the same from run to run.
constexpr std::int64_t newest_ms = 1'750'000'000'000;
constexpr std::int64_t spread_ms = 2LL * 365 * 24 * 3600 * 1000;

std::string base36(std::uint64_t value, std::size_t digits) {
  constexpr std::string_view alphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out(digits, '0');
  for (auto& digit : out) {
    digit = alphabet[value % 36];
    value /= 36;
  }
  return out;
}

}  // namespace

std::string HistoryShape::key() const {
  return std::to_string(seed) + "-" + std::to_string(conversations) + "c-" + std::to_string(messages) + "m-" +
         std::to_string(long_conversation_messages) + "l";
}

std::expected<HistoryPlan, std::string> HistoryPlan::make(HistoryShape shape) {
  const auto pairs = shape.messages / 2;
  const auto long_pairs = shape.long_conversation_messages / 2;
  if (shape.conversations < 5 || pairs < long_pairs + shape.conversations - 1) {
    return std::unexpected("too few messages for " + std::to_string(shape.conversations) + " conversations");
  }
  HistoryPlan plan(shape);
  SeededRandom random(shape.seed);
  // Lengths in prompt-and-reply pairs: mostly a few, a long tail of dozens.
  std::vector<std::size_t> lengths(shape.conversations);
  for (auto& length : lengths) {
    const double uniform = (static_cast<double>(random.between(1, 1'000'000)) - 0.5) / 1e6;
    length = 1 + static_cast<std::size_t>(-std::log(uniform) * 9.0);
  }
  const auto long_one = shape.conversations - 4;  // among the newest, so a small list holds it too
  plan.long_conversation_ = long_one;
  lengths[long_one] = long_pairs;
  // Bring the total to the exact count by one pair at a time on the others.
  std::size_t total = 0;
  for (const auto length : lengths) total += length;
  while (total != pairs) {
    const auto index = static_cast<std::size_t>(random.between(0, static_cast<std::int64_t>(lengths.size()) - 1));
    if (index == long_one) continue;
    if (total < pairs) {
      ++lengths[index];
      ++total;
    } else if (lengths[index] > 1) {
      --lengths[index];
      --total;
    }
  }
  // Times oldest first, one conversation a little after the one before.
  std::vector<std::int64_t> times(shape.conversations);
  for (auto& time : times) time = newest_ms - random.between(0, spread_ms);
  std::sort(times.begin(), times.end());
  times.back() = newest_ms;
  for (std::size_t index = 0; index < lengths.size(); ++index) {
    plan.conversations_.push_back({lengths[index] * 2, times[index]});
  }
  return plan;
}

GeneratedConversation HistoryPlan::generate(std::size_t index) const {
  SeededRandom random(seed_of_item(shape_.seed, index));
  const auto& planned = conversations_.at(index);
  GeneratedConversation conversation{
      "thread-" + std::to_string(planned.updated_at) + "-" +
          base36(static_cast<std::uint64_t>(random.between(0, 2'176'782'335)), 6),
      planned.updated_at,
      {}};
  conversation.messages.reserve(planned.messages);
  for (std::size_t position = 0; position < planned.messages; ++position) {
    history::HistoryMessage message;
    if (position % 2 == 0) {
      message.role = "user";
      message.content = user_prompt(random);
    } else {
      message.role = "assistant";
      message.content = assistant_reply(random);
      message.query_id = "q-" + base36(static_cast<std::uint64_t>(random.between(0, 1LL << 62)), 12);
      message.input_tokens = static_cast<std::uint64_t>(random.between(200, 9000));
      message.output_tokens = static_cast<std::uint64_t>(message.content.size() / 4);
      message.cost = static_cast<double>(*message.output_tokens) * 0.000015;
    }
    conversation.messages.push_back(std::move(message));
  }
  return conversation;
}

}  // namespace loomi::bench

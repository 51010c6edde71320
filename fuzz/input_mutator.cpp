#include "input_mutator.hpp"

#include <algorithm>
#include <string_view>

namespace loomi::fuzz {
namespace {

// Field names, event names, line ends, JSON edges (deep nesting, numbers past 64 bits, escapes
// of lone surrogates and NUL) and UTF-8 sequences whole, cut short and invalid.
constexpr std::string_view tokens[] = {
    "\n", "\n\n", "\r\n", "\r", "\r\r\n", "event: ", "event:", "data: ", "data:", ": ", "id: 1\n",
    "retry: 10\n", "ping", "message_start", "message_delta", "message_stop",
    "content_block_start", "content_block_delta", "content_block_stop", "error",
    "{\"type\":\"text_delta\",\"text\":\"a\"}", "\"index\":", "\"type\":", "\"text\":",
    "\"delta\":", "\"usage\":", "\"input_tokens\":", "\"content\":", "\"source\":",
    "\"tool_use\"", "\"tool_result\"", "\"document\"", "\"image\"", "\"thinking\"", "null",
    "true", "false", "-1", "1.5", "1e400", "18446744073709551615", "18446744073709551616",
    "{", "}", "[", "]", "[[[[[[[[[[[[[[[[", ",", ":", "\"", "\\u0000", "\\ud83d", "\\n",
    std::string_view("\0", 1), "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3", "\xE2\x82",
    "\xF0\x9F", "\xFF", "\xED\xA0\x80", "\xEF\xBB\xBF", "\xE2\x80\xA8", "\xC2\xA0"};

}  // namespace

InputMutator::InputMutator(std::vector<std::string> corpus, std::uint64_t seed,
                           std::size_t max_length)
    : corpus_(std::move(corpus)), random_(seed), max_length_(max_length) {}

std::size_t InputMutator::below(std::size_t bound) {
  if (bound == 0) return 0;
  return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
}

std::string InputMutator::next() {
  std::string input = corpus_[below(corpus_.size())];
  const std::size_t rounds = 1 + below(8);
  for (std::size_t round = 0; round < rounds; ++round) mutate_once(input);
  if (input.size() > max_length_) input.resize(max_length_);
  return input;
}

void InputMutator::mutate_once(std::string& input) {
  const std::size_t at = below(input.size() + 1);
  switch (below(7)) {
    case 0:  // flip one bit
      if (!input.empty()) input[at % input.size()] ^= static_cast<char>(1u << below(8));
      break;
    case 1:  // replace one byte
      if (!input.empty()) input[at % input.size()] = static_cast<char>(below(256));
      break;
    case 2: {  // insert a token
      const std::string_view token = tokens[below(std::size(tokens))];
      input.insert(at, token);
      break;
    }
    case 3:  // cut a stretch
      input.erase(at, 1 + below(16));
      break;
    case 4: {  // copy a stretch elsewhere in the same input
      const std::size_t from = below(input.size() + 1);
      const std::string stretch = input.substr(from, 1 + below(64));
      input.insert(below(input.size() + 1), stretch);
      break;
    }
    case 5: {  // keep the front, take the back of another saved input
      const std::string& other = corpus_[below(corpus_.size())];
      input = input.substr(0, at) + other.substr(below(other.size() + 1));
      break;
    }
    default:  // insert a few random bytes
      for (std::size_t count = 1 + below(4); count > 0; --count) {
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(below(input.size() + 1)),
                     static_cast<char>(below(256)));
      }
      break;
  }
}

}  // namespace loomi::fuzz

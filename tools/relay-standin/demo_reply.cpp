/*
 * Builds a Markdown reply of fixed shape from the prompt and a few facts about the conversation,
 * with no state and no randomness. The prompt's first line, trimmed and cut, becomes the heading,
 * and a shorter cut of it becomes the string in the Python sample; the counts in the list cover
 * the whole prompt. A cue word in the prompt puts a thinking block in front. The token estimate
 * stands apart from this and serves callers that report usage.
 */
#include "demo_reply.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string_view>

#include "loomi/text/ascii.hpp"
#include "python_literal.hpp"

namespace standin {

namespace {

// At most `max` characters of UTF-8 text, never half a character.
std::string first_characters(std::string_view text, std::size_t max) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes look like 10xxxxxx and are skipped, so a cut falls only on the first byte
    // of a character. With max 2, "añb" is cut at byte 3 and gives "añ…"; a text of exactly max
    // characters comes back whole, without the ellipsis.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (characters == max) return std::string(text.substr(0, i)) + "…";
    ++characters;
  }
  return std::string(text);
}

std::string first_line(const std::string& text) {
  std::string_view view = text;
  while (!view.empty() && (view.front() == ' ' || view.front() == '\n' || view.front() == '\r' || view.front() == '\t')) {
    view.remove_prefix(1);
  }
  // Without a newline, find returns npos and substr keeps everything. Leading blanks and newlines
  // are gone by now, so the result is empty only when the prompt is empty or all whitespace.
  view = view.substr(0, view.find('\n'));
  while (!view.empty() && (view.back() == ' ' || view.back() == '\r' || view.back() == '\t')) view.remove_suffix(1);
  return std::string(view);
}

std::size_t word_count(const std::string& text) {
  std::istringstream words(text);
  return static_cast<std::size_t>(std::distance(std::istream_iterator<std::string>(words),
                                                std::istream_iterator<std::string>()));
}

std::size_t character_count(const std::string& text) {
  return static_cast<std::size_t>(
      std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

bool asks_for_reasoning(const std::string& prompt) {
  static constexpr std::array<std::string_view, 5> cues = {"think", "reason", "step by step", "why",
                                                           "explain"};
  const std::string text = loomi::text::to_lower_ascii(prompt);
  // This is a plain substring search, so "unreasonable" counts as a cue through "reason".
  return std::ranges::any_of(cues, [&](std::string_view cue) { return text.find(cue) != std::string::npos; });
}

std::string demo_reply(const DemoInput& input) {
  std::string title = first_characters(first_line(input.prompt), 60);
  if (title.empty()) title = "Your question";
  std::string reply;
  if (asks_for_reasoning(input.prompt)) {
    reply += "<thinking>\nThe question is \"" + title +
             "\". No model is running here, so I will restate it, list what I can tell about it, "
             "and show one small example.\n</thinking>\n\n";
  }
  reply += "## " + title + "\n\n";
  reply += "This is a demonstration reply from the local relay stand-in: no language model answered, "
           "so this text is built from your prompt.\n\n";
  reply += "- Your prompt has " + std::to_string(word_count(input.prompt)) + " words and " +
           std::to_string(character_count(input.prompt)) + " characters.\n";
  reply += "- The conversation holds " + std::to_string(input.earlier_messages) + " earlier messages.\n";
  reply += std::string("- ") + (input.has_system_prompt ? "A system prompt was given." : "No system prompt was given.") + "\n\n";
  // The text is cut first and escaped afterwards, so the cut cannot split an escape sequence, and
  // a quote in the prompt cannot end the string in the sample early.
  const std::string quoted = python_string_literal(first_characters(first_line(input.prompt), 40));
  reply += "```python\n"
           "def first_words(prompt: str, count: int = 5) -> str:\n"
           "    \"\"\"The first words of a prompt.\"\"\"\n"
           "    return \" \".join(prompt.split()[:count])\n"
           "\n"
           "print(first_words(" + quoted + "))\n"
           "```\n\n";
  reply += "Start Ollama on 127.0.0.1:11434 to get answers from a local model.";
  return reply;
}

// The division rounds up: 0 bytes give 0, 1 to 4 bytes give 1, and 5 bytes give (5 + 3) / 4 = 2.
std::uint64_t estimate_tokens(const std::string& text) { return (text.size() + 3) / 4; }

}  // namespace standin

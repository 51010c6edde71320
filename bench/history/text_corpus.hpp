#pragma once

// The texts of a generated history: what people ask a coding assistant and what it answers.
// Prompts are short prose with identifiers and paths; replies are prose around fenced code in
// several languages. A few of each are in Chinese or Japanese, which has no spaces between words.

#include <string>

#include "seeded_random.hpp"

namespace loomi::bench {

// 50 to 500 characters.
std::string user_prompt(SeededRandom& random);

// 1 to 8 KiB: short paragraphs, each followed by a fenced code block; about half of it is code.
std::string assistant_reply(SeededRandom& random);

// Cuts `text` to at most `bytes` bytes without splitting a UTF-8 character.
void cut_utf8(std::string& text, std::size_t bytes);

}  // namespace loomi::bench

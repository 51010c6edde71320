#pragma once

// The reply the stand-in gives when no local model answers: deterministic, built from the
// prompt, and shaped like a real answer (heading, list, fenced code), with a leading
// <thinking> block when the prompt asks for reasoning.

#include <cstddef>
#include <cstdint>
#include <string>

namespace standin {

struct DemoInput {
  std::string prompt;            // the last message of the conversation
  std::size_t earlier_messages;  // messages before it
  bool has_system_prompt;
};

bool asks_for_reasoning(const std::string& prompt);
std::string demo_reply(const DemoInput& input);

// A rough token count, about four bytes of text per token; at least 1 for non-empty text.
std::uint64_t estimate_tokens(const std::string& text);

}  // namespace standin

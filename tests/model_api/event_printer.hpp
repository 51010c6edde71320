/*
 * Prints events and content blocks through PrintTo overloads that GoogleTest finds by
 * argument-dependent lookup, so they must stay in the namespace of the types they print. The event
 * printer writes the event's name, visits its variant for the fields, and hands a starting block
 * to the block printer.
 */
#pragma once

// Readable failure messages: events and blocks printed as their name and fields rather than as
// bytes.

#include <ostream>
#include <variant>

#include "loomi/model_api/stream_event.hpp"

namespace loomi::model_api {

inline void PrintTo(const ContentBlock& block, std::ostream* out) {
  *out << tag_of(block);
  // get_if yields null for an alternative the block does not hold, so at most one of these three
  // checks adds text; other blocks, such as images, print as their tag alone.
  if (const auto* text = std::get_if<ContentBlock::Text>(&block.value))
    *out << " '" << text->text << "'";
  if (const auto* tool = std::get_if<ContentBlock::ToolUse>(&block.value)) {
    *out << " " << tool->id << " " << tool->name << " " << tool->input.dump();
  }
  if (const auto* thinking = std::get_if<ContentBlock::Thinking>(&block.value)) {
    *out << " '" << thinking->thinking << "' signature '" << thinking->signature << "'";
  }
}

inline void PrintTo(const StreamEvent& event, std::ostream* out) {
  *out << event_name_of(event);
  std::visit(
      [out](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        // An alternative without a branch here prints only the event name. The choice is made at
        // compile time because each alternative has different fields.
        if constexpr (std::is_same_v<T, StreamEvent::MessageStart>) {
          *out << " " << value.id << " " << value.model << " in " << value.usage.input_tokens
               << " out " << value.usage.output_tokens;
        } else if constexpr (std::is_same_v<T, StreamEvent::ContentBlockStart>) {
          *out << " " << value.index << " ";
          PrintTo(value.content_block, out);
        } else if constexpr (std::is_same_v<T, StreamEvent::ContentBlockDelta>) {
          *out << " " << value.index << " delta kind " << value.delta.value.index();
        } else if constexpr (std::is_same_v<T, StreamEvent::ContentBlockStop>) {
          *out << " " << value.index;
        } else if constexpr (std::is_same_v<T, StreamEvent::MessageDelta>) {
          *out << " stop " << value.stop_reason.value_or("(none)") << " usage "
               << (value.usage ? "present" : "absent");
        } else if constexpr (std::is_same_v<T, StreamEvent::Error>) {
          *out << " " << value.error_type << " '" << value.message << "'";
        }
      },
      event.value);
}

}  // namespace loomi::model_api

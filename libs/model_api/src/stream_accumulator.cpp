/*
 * Folds the events of one streamed reply, one at a time, into its id, model, usage, stop reason
 * and finished content blocks. A block sits in partial_blocks under its index from its start event
 * to its stop event, and the deltas in between append to it. The stop takes it out, turns it into
 * a ContentBlock and puts it at the end of content. Events must therefore come in stream order: a
 * delta or stop whose index is not held is ignored.
 */
#include "loomi/model_api/stream_accumulator.hpp"

#include <type_traits>
#include <utility>

#include "loomi/model_api/outside_json.hpp"

namespace loomi::model_api {
namespace {

// Joins several lambdas into one callable, so that std::visit picks the handler by overload
// resolution. Without the using line, the call operators inherited from different bases would be
// ambiguous.
template <typename... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

// The tool input the deltas spelled out; text that is empty or cut short reads as {}.
Json tool_input(const std::string& partial_json) {
  auto input = read_outside_json(partial_json);
  return input ? std::move(*input) : Json::object();
}

// There is no catch-all handler here, so a new alternative in PartialBlock fails to compile until
// it gets one.
ContentBlock finished(PartialBlock&& block) {
  return std::visit(
      Overloaded{[](PartialBlock::Text&& text) {
                   return ContentBlock{ContentBlock::Text{std::move(text.text)}};
                 },
                 [](PartialBlock::ToolUse&& tool) {
                   return ContentBlock{ContentBlock::ToolUse{
                       std::move(tool.id), std::move(tool.name), tool_input(tool.partial_json)}};
                 },
                 [](PartialBlock::Thinking&& thinking) {
                   return ContentBlock{ContentBlock::Thinking{std::move(thinking.thinking),
                                                              std::move(thinking.signature)}};
                 }},
      std::move(block.value));
}

}  // namespace

void StreamAccumulator::on_event(const StreamEvent& event) {
  // The generic handler at the end takes the events that change nothing here; a new event type
  // would land there without a compile error.
  std::visit(Overloaded{[this](const StreamEvent::MessageStart& start) {
                          id = start.id;
                          model = start.model;
                          usage = start.usage;
                        },
                        [this](const StreamEvent::ContentBlockStart& start) { start_block(start); },
                        [this](const StreamEvent::ContentBlockDelta& delta) { apply_delta(delta); },
                        [this](const StreamEvent::ContentBlockStop& stop) { stop_block(stop); },
                        [this](const StreamEvent::MessageDelta& delta) {
                          if (delta.stop_reason) stop_reason = delta.stop_reason;
                          // Only the output count grows during a reply; unsigned addition wraps.
                          if (delta.usage) usage.output_tokens += delta.usage->output_tokens;
                        },
                        [](const auto&) {}},
             event.value);
}

void StreamAccumulator::start_block(const StreamEvent::ContentBlockStart& start) {
  const auto& block = start.content_block.value;
  // Stays empty for a block of another type, so that nothing is stored for it.
  std::optional<PartialBlock> partial;
  if (const auto* text = std::get_if<ContentBlock::Text>(&block)) {
    // Text in the start event is kept as the beginning: "He" here and a delta of "llo" give
    // "Hello".
    partial = PartialBlock{PartialBlock::Text{text->text}};
  } else if (const auto* tool = std::get_if<ContentBlock::ToolUse>(&block)) {
    // The start event's own "input" is a placeholder; the input arrives as JSON deltas.
    partial = PartialBlock{PartialBlock::ToolUse{tool->id, tool->name, ""}};
  } else if (const auto* thinking = std::get_if<ContentBlock::Thinking>(&block)) {
    partial = PartialBlock{PartialBlock::Thinking{thinking->thinking, thinking->signature}};
  }
  // A second start at the same index replaces the first and loses what it gathered.
  if (partial) partial_blocks.insert_or_assign(start.index, std::move(*partial));
}

void StreamAccumulator::apply_delta(const StreamEvent::ContentBlockDelta& delta) {
  const auto held = partial_blocks.find(delta.index);
  if (held == partial_blocks.end()) return;
  auto& block = held->second.value;
  const auto& change = delta.delta.value;
  // The held block decides which deltas count; one of a kind that does not fit it is dropped.
  if (auto* text = std::get_if<PartialBlock::Text>(&block)) {
    if (const auto* piece = std::get_if<ContentDelta::TextDelta>(&change))
      text->text += piece->text;
  } else if (auto* tool = std::get_if<PartialBlock::ToolUse>(&block)) {
    if (const auto* piece = std::get_if<ContentDelta::InputJsonDelta>(&change)) {
      // A piece need not be valid JSON by itself: {"a": and 1} are only joined here, and parsed
      // once the block stops.
      tool->partial_json += piece->partial_json;
    }
  } else if (auto* thinking = std::get_if<PartialBlock::Thinking>(&block)) {
    if (const auto* piece = std::get_if<ContentDelta::ThinkingDelta>(&change)) {
      thinking->thinking += piece->thinking;
    } else if (const auto* signature = std::get_if<ContentDelta::SignatureDelta>(&change)) {
      thinking->signature += signature->signature;
    }
  }
}

void StreamAccumulator::stop_block(const StreamEvent::ContentBlockStop& stop) {
  // Taking the node out of the map lets its strings be moved, and a second stop at this index
  // finds nothing.
  auto held = partial_blocks.extract(stop.index);
  if (held.empty()) return;
  // The order of content is the order of the stops, not of the indexes.
  content.push_back(finished(std::move(held.mapped())));
}

}  // namespace loomi::model_api

/*
 * Reads content blocks from JSON into typed variants, chosen by the "type" key. A block's tag is
 * checked first, then the reader for that tag takes its fields one by one and stops at the first
 * failure, whose text goes up to the caller. A tool result may hold blocks of its own, so its
 * content comes back through the same entry point and the recursion goes as deep as the JSON
 * nests.
 */
#include "loomi/model_api/content_block.hpp"

#include <utility>

#include "json_fields.hpp"

namespace loomi::model_api {
namespace {

using detail::Read;

// Unwraps a field read inside a reader below, or leaves the reader with its failure.
#define LOOMI_READ_OR_FAIL(name, expression) \
  auto name = (expression);                  \
  if (!name) return std::unexpected(std::move(name).error())

// Only "type" has to be there. Its value is not compared with the other fields, so a source with a
// type but neither data nor url still reads, and callers must check for the one they need.
Read<MediaSource> read_source(const Json& object, const std::string& key) {
  LOOMI_READ_OR_FAIL(value, detail::required_value(object, key));
  if (!(*value)->is_object()) return detail::wrong_type(key, "an object");
  const Json& source = **value;
  LOOMI_READ_OR_FAIL(type, detail::required_string(source, "type"));
  LOOMI_READ_OR_FAIL(media_type, detail::optional_string(source, "media_type"));
  LOOMI_READ_OR_FAIL(data, detail::optional_string(source, "data"));
  LOOMI_READ_OR_FAIL(url, detail::optional_string(source, "url"));
  return MediaSource{.type = std::move(*type),
                     .media_type = std::move(*media_type),
                     .data = std::move(*data),
                     .url = std::move(*url)};
}

Read<std::optional<CitationsConfig>> read_citations(const Json& object) {
  const Json* value = detail::member(object, "citations");
  // A missing key and an explicit null both mean no setting, which is not a failure; an object
  // without "enabled" is one.
  if (value == nullptr || value->is_null()) return std::optional<CitationsConfig>();
  if (!value->is_object()) return detail::wrong_type("citations", "an object");
  LOOMI_READ_OR_FAIL(enabled, detail::required_bool(*value, "enabled"));
  return CitationsConfig{.enabled = *enabled};
}

Read<std::optional<ToolResultContent>> read_optional_tool_result_content(const Json& object) {
  const Json* value = detail::member(object, "content");
  // Absent and null content both read as none, whereas an empty array is content: a list of zero
  // blocks.
  if (value == nullptr || value->is_null()) return std::optional<ToolResultContent>();
  LOOMI_READ_OR_FAIL(content, read_tool_result_content(*value));
  return std::move(*content);
}

// Tags are compared exactly, and an unknown one is a failure rather than a skipped block.
Read<ContentBlock> read_variant(const std::string& tag, const Json& object) {
  if (tag == "text") {
    LOOMI_READ_OR_FAIL(text, detail::required_string(object, "text"));
    return ContentBlock{ContentBlock::Text{std::move(*text)}};
  }
  if (tag == "image") {
    LOOMI_READ_OR_FAIL(source, read_source(object, "source"));
    return ContentBlock{ContentBlock::Image{std::move(*source)}};
  }
  if (tag == "tool_use") {
    LOOMI_READ_OR_FAIL(id, detail::required_string(object, "id"));
    LOOMI_READ_OR_FAIL(name, detail::required_string(object, "name"));
    LOOMI_READ_OR_FAIL(input, detail::required_value(object, "input"));
    // The input stays raw JSON, with its shape unchecked here, and is copied because `input` only
    // points into `object`.
    return ContentBlock{ContentBlock::ToolUse{std::move(*id), std::move(*name), **input}};
  }
  if (tag == "tool_result") {
    LOOMI_READ_OR_FAIL(tool_use_id, detail::required_string(object, "tool_use_id"));
    LOOMI_READ_OR_FAIL(content, read_optional_tool_result_content(object));
    LOOMI_READ_OR_FAIL(is_error, detail::optional_bool(object, "is_error"));
    return ContentBlock{
        ContentBlock::ToolResult{std::move(*tool_use_id), std::move(*content), *is_error}};
  }
  if (tag == "thinking") {
    LOOMI_READ_OR_FAIL(thinking, detail::required_string(object, "thinking"));
    LOOMI_READ_OR_FAIL(signature, detail::required_string(object, "signature"));
    return ContentBlock{ContentBlock::Thinking{std::move(*thinking), std::move(*signature)}};
  }
  if (tag == "redacted_thinking") {
    LOOMI_READ_OR_FAIL(data, detail::required_string(object, "data"));
    return ContentBlock{ContentBlock::RedactedThinking{std::move(*data)}};
  }
  if (tag == "document") {
    LOOMI_READ_OR_FAIL(source, read_source(object, "source"));
    LOOMI_READ_OR_FAIL(title, detail::optional_string(object, "title"));
    LOOMI_READ_OR_FAIL(context, detail::optional_string(object, "context"));
    LOOMI_READ_OR_FAIL(citations, read_citations(object));
    return ContentBlock{ContentBlock::Document{std::move(*source), std::move(*title),
                                               std::move(*context), *citations}};
  }
  return std::unexpected("unknown variant `" + tag + "` of ContentBlock");
}

#undef LOOMI_READ_OR_FAIL

}  // namespace

// Defaulted here rather than in the class because the two types contain each other: comparing
// lists of blocks needs the complete ContentBlock.
bool ToolResultContent::operator==(const ToolResultContent&) const = default;

std::string_view tag_of(const ContentBlock& block) {
  // The order must match the alternatives of the variant, since the index picks the name: index 2
  // gives "tool_use". Reordering one without the other would mislabel blocks.
  static constexpr std::string_view tags[] = {
      "text", "image", "tool_use", "tool_result", "thinking", "redacted_thinking", "document"};
  return tags[block.value.index()];
}

std::expected<ContentBlock, std::string> read_content_block(const Json& value) {
  if (!value.is_object()) return std::unexpected("content block is not an object");
  const Json* tag = detail::member(value, "type");
  if (tag == nullptr) return detail::missing_field("type");
  if (!tag->is_string()) return detail::wrong_type("type", "a string");
  return read_variant(tag->get<std::string>(), value);
}

std::expected<ToolResultContent, std::string> read_tool_result_content(const Json& value) {
  if (value.is_string()) return ToolResultContent{value.get<std::string>()};
  if (value.is_array()) {
    std::vector<ContentBlock> blocks;
    blocks.reserve(value.size());
    for (const Json& element : value) {
      auto block = read_content_block(element);
      // One bad element spoils the whole array. With three elements and the second one bad,
      // `blocks` holds 1, which differs from 3, so the size check below rejects it; an empty array
      // passes as 0 equals 0.
      if (!block) break;
      blocks.push_back(std::move(*block));
    }
    if (blocks.size() == value.size()) return ToolResultContent{std::move(blocks)};
  }
  // Also reached after a bad element, whose own message is lost here, so the text does not tell
  // which block failed.
  return std::unexpected("data did not match any variant of untagged enum ToolResultContent");
}

}  // namespace loomi::model_api

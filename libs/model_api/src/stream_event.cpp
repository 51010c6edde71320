/*
 * Reads the delta of a content block from JSON and gives the wire name of an event. The "type" tag
 * picks the variant, and delta_with then reads the one string that variant holds. Bad input comes
 * back as an error text in the std::expected.
 */
#include "loomi/model_api/stream_event.hpp"

#include <utility>

#include "json_fields.hpp"

namespace loomi::model_api {
namespace {

// Every delta variant holds one required string, read from `key`.
template <typename Delta>
std::expected<ContentDelta, std::string> delta_with(const Json& value, const char* key) {
  auto field = detail::required_string(value, key);
  if (!field) return std::unexpected(std::move(field).error());
  return ContentDelta{Delta{std::move(*field)}};
}

}  // namespace

std::expected<ContentDelta, std::string> read_content_delta(const Json& value) {
  if (!value.is_object()) return std::unexpected("delta is not an object");
  const Json* tag = detail::member(value, "type");
  if (tag == nullptr) return detail::missing_field("type");
  if (!tag->is_string()) return detail::wrong_type("type", "a string");
  // get_ref throws when the value is of another type, so the string check above has to come first.
  const auto& name = tag->get_ref<const std::string&>();
  if (name == "text_delta") return delta_with<ContentDelta::TextDelta>(value, "text");
  if (name == "input_json_delta") {
    return delta_with<ContentDelta::InputJsonDelta>(value, "partial_json");
  }
  if (name == "thinking_delta") return delta_with<ContentDelta::ThinkingDelta>(value, "thinking");
  if (name == "signature_delta") {
    return delta_with<ContentDelta::SignatureDelta>(value, "signature");
  }
  // An unknown tag is an error for the caller to handle, not an empty delta.
  return std::unexpected("unknown variant `" + name + "` of ContentDelta");
}

std::string_view event_name_of(const StreamEvent& event) {
  // Indexed by the position of the alternative in the event variant, so both lists must keep the
  // same order: index 2 gives "content_block_delta". A new alternative needs its name at the same
  // place.
  static constexpr std::string_view names[] = {"message_start",
                                               "content_block_start",
                                               "content_block_delta",
                                               "content_block_stop",
                                               "message_delta",
                                               "message_stop",
                                               "error",
                                               "ping"};
  return names[event.value.index()];
}

}  // namespace loomi::model_api

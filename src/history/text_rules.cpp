/*
 * Checks ids, texts, messages, versions and settings against the history's rules, and cuts a title
 * from the first user message. Each check_ function returns an empty success or a sentence about
 * the first rule broken; check_message() passes its texts to check_text() and its versions to
 * check_versions(). Nothing here changes its input or keeps state between calls.
 */
#include "history/text_rules.hpp"

#include <algorithm>
#include <array>

#include "loomi/text/utf8_text.hpp"
#include "platform/environment.hpp"

namespace loomi::history {

namespace {

constexpr std::array<std::string_view, 3> roles{"user", "assistant", "system"};
constexpr std::array<std::string_view, 4> statuses{"done", "stopped", "failed", "partial"};

// The byte length of the first `characters` characters of valid UTF-8 text.
std::size_t prefix_bytes(std::string_view text, std::size_t characters) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // In UTF-8 a byte of the form 10xxxxxx continues a character; any other byte starts one.
    const bool starts_character = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    // The cut falls where the first unwanted character starts. For "aéb" and 2 characters, the
    // starts are bytes 0, 1 and 3; at byte 3 seen is 2, so 3 is returned and é stays whole. Text
    // with no more characters than asked for runs through to its full size.
    if (starts_character && seen++ == characters) return i;
  }
  return text.size();
}

}  // namespace

std::expected<void, std::string> check_conversation_id(std::string_view id) {
  if (id.empty()) return std::unexpected("The conversation id is empty.");
  // Counts bytes, not characters: 64 two-byte characters come to exactly 128 and pass, a 65th is
  // refused.
  if (id.size() > max_id_bytes) {
    return std::unexpected("The conversation id is longer than " + std::to_string(max_id_bytes) +
                           " bytes.");
  }
  if (!platform::is_valid_utf8(id))
    return std::unexpected("The conversation id is not valid UTF-8.");
  return {};
}

std::expected<void, std::string> check_text(std::string_view text, std::string_view what) {
  if (!platform::is_valid_utf8(text))
    return std::unexpected("The " + std::string(what) + " is not valid UTF-8.");
  return {};
}

bool is_known_role(std::string_view role) { return std::ranges::find(roles, role) != roles.end(); }

bool is_known_status(std::string_view status) {
  return std::ranges::find(statuses, status) != statuses.end();
}

std::expected<void, std::string> check_message(const HistoryMessage& message) {
  if (!is_known_role(message.role)) {
    return std::unexpected("The role of a message must be user, assistant or system.");
  }
  if (!is_known_status(message.status)) {
    return std::unexpected("The status of a message must be done, stopped, failed or partial.");
  }
  if (auto checked = check_text(message.content, "content of a message"); !checked) return checked;
  if (message.query_id) {
    if (auto checked = check_text(*message.query_id, "query id of a message"); !checked)
      return checked;
  }
  if (message.model) {
    if (auto checked = check_text(*message.model, "model of a message"); !checked) return checked;
  }
  if (message.versions) return check_versions(*message.versions);
  return {};
}

std::expected<void, std::string> check_versions(const Json& versions) {
  const auto refused = [] {
    return std::unexpected<std::string>(
        "The versions of a message must hold \"others\", a list of lists of messages, and "
        "\"index\", a whole number from 0 to their count.");
  };
  if (!versions.is_object()) return refused();
  const auto others = versions.find("others");
  const auto index = versions.find("index");
  // The order of these tests matters: the type is known before the value is read, and a negative
  // index is refused before the cast to unsigned, which would turn -1 into a huge number. An index
  // equal to the count is valid because the version on screen has a place too: two others allow 0,
  // 1 and 2.
  if (others == versions.end() || !others->is_array() || index == versions.end() ||
      !index->is_number_integer() || index->get<std::int64_t>() < 0 ||
      static_cast<std::uint64_t>(index->get<std::int64_t>()) > others->size()) {
    return refused();
  }
  for (const auto& tail : *others) {
    // An empty "others" passes with index 0, but an empty list inside it does not. The messages in
    // a list need only be objects; their fields are not checked here.
    if (!tail.is_array() || tail.empty()) return refused();
    for (const auto& message : tail) {
      if (!message.is_object()) return refused();
    }
  }
  return {};
}

std::expected<void, std::string> check_settings(const ChatSettings& settings) {
  if (text::is_blank(settings.provider)) {
    return std::unexpected("A conversation's settings must name its back end.");
  }
  if (auto checked = check_text(settings.provider, "back end of a conversation"); !checked)
    return checked;
  if (settings.model) {
    if (auto checked = check_text(*settings.model, "model of a conversation"); !checked)
      return checked;
  }
  if (settings.system_prompt) return check_text(*settings.system_prompt, "system prompt");
  return {};
}

std::string derived_title(std::optional<std::string_view> first_user_message) {
  if (!first_user_message) return std::string(untitled);
  // The limit is in characters, so 60 two-byte characters give a title of 120 bytes. The text has
  // to be valid UTF-8 already, since the cut relies on its byte pattern.
  return std::string(
      first_user_message->substr(0, prefix_bytes(*first_user_message, title_characters)));
}

}  // namespace loomi::history

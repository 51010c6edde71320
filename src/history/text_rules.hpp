#pragma once

// What the history accepts from the page, and the title it gives a conversation.
//
// Text that is not valid UTF-8 is refused with a message rather than repaired: a repaired
// message would be saved as something the page never showed. (The bridge's JSON reader already
// refuses such text; these checks keep every other caller to the same rule.) A NUL inside text
// is text like any other character.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "history/history_store.hpp"

namespace loomi::history {

inline constexpr std::size_t max_id_bytes = 128;
inline constexpr std::size_t title_characters = 60;
inline constexpr std::string_view untitled = "New Chat";

// Non-empty, at most 128 bytes, valid UTF-8.
std::expected<void, std::string> check_conversation_id(std::string_view id);
std::expected<void, std::string> check_text(std::string_view text, std::string_view what);
// The role, status and texts of one message the page saves.
std::expected<void, std::string> check_message(const HistoryMessage& message);
// A turn's versions: an object with "others", a list of lists of messages, and "index", the place
// of the version on screen among all of them (0 to the number of others).
std::expected<void, std::string> check_versions(const Json& versions);
// A named back end, and valid UTF-8 throughout.
std::expected<void, std::string> check_settings(const ChatSettings& settings);

bool is_known_role(std::string_view role);
bool is_known_status(std::string_view status);

// The first 60 characters of the first user message, or "New Chat" while there is none.
std::string derived_title(std::optional<std::string_view> first_user_message);

}  // namespace loomi::history

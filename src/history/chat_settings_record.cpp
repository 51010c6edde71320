/*
 * Decodes a chat's settings from a JSON object, key by key, and answers with the first failure
 * rather than a partly filled record.
 */
#include "history/chat_settings_record.hpp"

namespace loomi::json {

Decoded<history::ChatSettings> Decoder<history::ChatSettings>::decode(const Json& value) {
  if (auto object = expect_object(value); !object) return std::unexpected(object.error());
  history::ChatSettings settings;
  std::string failure;
  // The chain stops at the first key that fails, so `failure` speaks of that key.
  const bool read = read_into(value, "provider", settings.provider, failure) &&
                    read_into(value, "model", settings.model, failure) &&
                    read_into(value, "systemPrompt", settings.system_prompt, failure);
  if (!read) return std::unexpected(std::move(failure));
  return settings;
}

}  // namespace loomi::json

/*
 * Builds one HistoryMessage from a JSON object, or answers with the reason it could not.
 */
#include "history/history_message_record.hpp"

namespace loomi::json {

Decoded<history::HistoryMessage> Decoder<history::HistoryMessage>::decode(const Json& value) {
  if (auto object = expect_object(value); !object) return std::unexpected(object.error());
  history::HistoryMessage message;
  std::optional<std::string> status;
  std::string failure;
  // The && chain stops at the first field that fails, so `failure` holds that field's text and the
  // half-filled message is dropped.
  const bool read = read_into(value, "role", message.role, failure) &&
                    read_into(value, "content", message.content, failure) &&
                    read_into(value, "queryId", message.query_id, failure) &&
                    read_into(value, "status", status, failure) &&
                    read_into(value, "inputTokens", message.input_tokens, failure) &&
                    read_into(value, "outputTokens", message.output_tokens, failure) &&
                    read_into(value, "cost", message.cost, failure) &&
                    read_into(value, "model", message.model, failure) &&
                    read_into(value, "tokensPerSecond", message.tokens_per_second, failure) &&
                    read_into(value, "versions", message.versions, failure);
  if (!read) return std::unexpected(std::move(failure));
  // message.status already holds "done", so it is replaced only when the record gave a status;
  // reading into an optional first lets null count as absent.
  if (status) message.status = std::move(*status);
  return message;
}

}  // namespace loomi::json

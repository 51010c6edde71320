/*
 * Cuts an arriving byte stream into lines, decodes each as JSON and gathers the results in the
 * caller's LocalReply. feed buffers bytes in pending_ and hands each complete line to read_line,
 * which adds text both to the current piece and to the whole reply. The closing object sets
 * reply.done and the counts; end judges the body by that flag, so it belongs after the last feed.
 */
#include "runtimes/local_chat/ollama_chat_reader.hpp"

#include "loomi/json/bounded_parse.hpp"
#include "loomi/json/json.hpp"
#include "loomi/text/ascii.hpp"
#include "runtimes/local_chat/server_error_text.hpp"

namespace loomi::runtimes::local_chat {

namespace {

// A missing, negative or fractional number counts as absent, so an odd counter does not fail the
// reply.
std::optional<std::uint64_t> count_of(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_unsigned()) return std::nullopt;
  return found->get<std::uint64_t>();
}

}  // namespace

ReadPiece OllamaChatReader::feed(std::string_view bytes, LocalReply& reply) {
  ReadPiece piece;
  pending_.append(bytes);
  std::size_t start = 0;
  for (std::size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string_view line = std::string_view(pending_).substr(start, end - start);
    if (auto read = read_line(line, reply, piece.texts); !read) {
      piece.failure = std::move(read.error());
      break;
    }
  }
  // start is just past the last line read: with 10 bytes and a line feed at index 6 it is 7, and
  // the last 3 bytes wait for the next feed. A line that failed stays too, because break skips the
  // step past it.
  pending_.erase(0, start);
  return piece;
}

std::expected<void, std::string> OllamaChatReader::read_line(std::string_view line, LocalReply& reply,
                                                             std::vector<std::string>& texts) {
  if (text::trim_ascii_whitespace(line).empty()) return {};
  auto value = json::parse_bounded(line);
  if (!value || !value->is_object()) {
    return std::unexpected("ollama: the reply is not readable: " +
                           (value ? std::string("a line is not an object") : value.error()));
  }
  // Comes before the text is read, so an object with an error adds nothing to the reply.
  if (auto error = server_error_of(*value)) return std::unexpected("ollama: " + *error);
  const auto message = value->find("message");
  if (message != value->end() && message->is_object()) {
    const auto content = message->find("content");
    if (content != message->end() && content->is_string() && !content->get_ref<const std::string&>().empty()) {
      texts.push_back(content->get<std::string>());
      reply.text += texts.back();
    }
  }
  const auto done = value->find("done");
  if (done != value->end() && done->is_boolean() && done->get<bool>()) {
    reply.done = true;
    reply.input_tokens = count_of(*value, "prompt_eval_count");
    reply.output_tokens = count_of(*value, "eval_count");
    const auto nanoseconds = count_of(*value, "eval_duration");
    // 50 tokens in 2,000,000,000 ns give 25 per second; the check on zero prevents a division by
    // zero.
    if (reply.output_tokens && nanoseconds && *nanoseconds > 0) {
      reply.tokens_per_second =
          static_cast<double>(*reply.output_tokens) / (static_cast<double>(*nanoseconds) / 1e9);
    }
  }
  return {};
}

std::expected<void, std::string> OllamaChatReader::end(const LocalReply& reply) {
  if (reply.done) return {};
  if (!text::trim_ascii_whitespace(pending_).empty()) {
    return std::unexpected(std::string("ollama: the reply broke off in the middle of a line"));
  }
  return std::unexpected(std::string("ollama: the reply ended before the server said it was done"));
}

}  // namespace loomi::runtimes::local_chat

/*
 * Reads the event stream of an MLX-LM server's chat reply. feed cuts the incoming bytes into
 * lines, the parser joins lines into event frames, and read_data adds each frame's text and token
 * counts to the LocalReply. The splitter and the parser keep their state between calls, so a
 * reader serves one reply only.
 */
#include "runtimes/local_chat/mlx_chat_reader.hpp"

#include "loomi/json/bounded_parse.hpp"
#include "loomi/text/ascii.hpp"
#include "runtimes/local_chat/server_error_text.hpp"

namespace loomi::runtimes::local_chat {

namespace {

// A negative, fractional or non-numeric count is treated as absent, which leaves any earlier value
// in the reply untouched.
std::optional<std::uint64_t> count_of(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_unsigned()) return std::nullopt;
  return found->get<std::uint64_t>();
}

// choices[0].delta.content, when it is a string.
const Json* delta_content(const Json& value) {
  const auto choices = value.find("choices");
  if (choices == value.end() || !choices->is_array() || choices->empty()) return nullptr;
  const Json& first = choices->front();
  if (!first.is_object()) return nullptr;
  const auto delta = first.find("delta");
  if (delta == first.end() || !delta->is_object()) return nullptr;
  const auto content = delta->find("content");
  if (content == delta->end() || !content->is_string()) return nullptr;
  return &*content;
}

}  // namespace

ReadPiece MlxChatReader::feed(std::string_view bytes, LocalReply& reply) {
  ReadPiece piece;
  splitter_.feed(bytes, [&](std::string_view line) {
    // The callback cannot stop the splitter, so the lines left in the same piece are skipped here
    // once the reply has failed or is done.
    if (piece.failure || reply.done) return;
    auto frame = parser_.feed_line(line);
    if (!frame) return;
    if (auto read = read_data(frame->data, reply, piece.texts); !read) {
      piece.failure = std::move(read.error());
    }
  });
  return piece;
}

std::expected<void, std::string> MlxChatReader::read_data(std::string_view data, LocalReply& reply,
                                                          std::vector<std::string>& texts) {
  // Checked before parsing, because the end marker is not JSON and would be reported as an
  // unreadable reply.
  if (text::trim_ascii_whitespace(data) == "[DONE]") {
    reply.done = true;
    return {};
  }
  if (text::trim_ascii_whitespace(data).empty()) return {};
  auto value = json::parse_bounded(data);
  if (!value || !value->is_object()) {
    return std::unexpected("mlx: the reply is not readable: " +
                           (value ? std::string("an event is not an object") : value.error()));
  }
  if (auto error = server_error_of(*value)) return std::unexpected("mlx: " + *error);
  if (const Json* content = delta_content(*value); content != nullptr && !content->get_ref<const std::string&>().empty()) {
    texts.push_back(content->get<std::string>());
    reply.text += texts.back();
  }
  const auto usage = value->find("usage");
  // Read independently of the content, so an event with an empty "choices" array still delivers
  // its counts.
  if (usage != value->end() && usage->is_object()) {
    if (auto prompt = count_of(*usage, "prompt_tokens")) reply.input_tokens = prompt;
    if (auto completion = count_of(*usage, "completion_tokens")) reply.output_tokens = completion;
  }
  return {};
}

// Only the "[DONE]" marker makes a reply whole; a body that ends without it fails even if text has
// arrived.
std::expected<void, std::string> MlxChatReader::end(const LocalReply& reply) {
  if (reply.done) return {};
  return std::unexpected(std::string("mlx: the reply ended before the server said it was done"));
}

}  // namespace loomi::runtimes::local_chat

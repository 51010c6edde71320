#include "loomi/model_api/process_sse_stream.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <string>
#include <utility>
#include <variant>

#include "loomi/model_api/sse_event_reader.hpp"

namespace loomi::model_api {

boost::asio::awaitable<std::expected<void, ClaudeError>> process_sse_stream(
    net::Response& response, StreamSender& sender, StreamHandler& handler,
    const SseDiagnosticSink& diagnostics) {
  using namespace boost::asio::experimental::awaitable_operators;
  SseEventReader reader(diagnostics);
  bool reply_ended = false;
  for (;;) {
    // Raced against the hang-up: a consumer that left must not wait for the server's next word
    // before the reply (and its connection) goes.
    auto read = response.next_chunk();
    auto hang_up = sender.hung_up();
    auto raced = co_await (std::move(read) || std::move(hang_up));
    if (raced.index() != 0) co_return std::expected<void, ClaudeError>{};
    auto& piece = std::get<0>(raced);
    if (!piece) co_return std::unexpected(ClaudeError{ClaudeError::Http{std::move(piece.error())}});
    if (!*piece) {
      if (reply_ended) co_return std::expected<void, ClaudeError>{};
      co_return std::unexpected(ClaudeError{ClaudeError::Other{std::string(reply_cut_short_message)}});
    }
    for (StreamEvent& event : reader.feed(**piece)) {
      reply_ended = reply_ended || std::holds_alternative<StreamEvent::MessageStop>(event.value) ||
                    std::holds_alternative<StreamEvent::Error>(event.value);
      handler.on_event(event);
      const bool delivered = co_await sender.send(std::move(event));
      // Nobody listens any more: stop reading; dropping the reply closes the connection.
      if (!delivered) co_return std::expected<void, ClaudeError>{};
    }
    if (const auto& lost = reader.unreadable_frame()) {
      co_return std::unexpected(
          ClaudeError{ClaudeError::Other{std::string(unreadable_frame_message) + *lost}});
    }
  }
}

boost::asio::awaitable<void> run_stream_reader(net::Response response, StreamSender sender,
                                               std::shared_ptr<StreamHandler> handler,
                                               SseDiagnosticSink diagnostics) {
  auto outcome = co_await process_sse_stream(response, sender, *handler, diagnostics);
  if (!outcome) {
    StreamEvent closing{StreamEvent::Error{std::string(stream_error_type),
                                           to_display_text(outcome.error())}};
    // Not shown to the handler: it is the client's note, not part of the reply.
    co_await sender.send(std::move(closing));
  }
  co_await sender.finish();
}

}  // namespace loomi::model_api

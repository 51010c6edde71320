#include "engine/query_stream.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <variant>

#include "engine/stream_event_to_chunk.hpp"
#include "logging/logging.hpp"
#include "loomi/model_api/stream_accumulator.hpp"
#include "streaming/stream_chunk.hpp"
#include "streaming/unless_cancelled.hpp"

// g++ 12 at -O2 inlines Asio's coroutine-frame allocator into the coroutine and then wrongly
// reports its matching deallocation as mismatched.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace loomi::engine {

namespace {

using streaming::StreamChunk;

boost::asio::awaitable<void> stream_query(streaming::QueryTable& queries, platform::EventSink& events,
                                          std::string query_id,
                                          std::shared_ptr<streaming::CancelSignal> stop,
                                          model_api::StreamReceiver receiver,
                                          [[maybe_unused]] streaming::RunningStream running) {
  model_api::StreamAccumulator accumulator;
  std::string reply_text;
  bool stopped = false;
  for (;;) {
    auto next = receiver.receive();
    auto received = co_await streaming::unless_cancelled(std::move(next), *stop);
    if (!received) {
      stopped = true;
      break;
    }
    const auto& event = *received;
    if (!event) break;
    accumulator.on_event(*event);
    if (auto chunk = stream_event_to_chunk(query_id, *event)) {
      if (chunk->text) reply_text += *chunk->text;
      streaming::emit_stream_chunk(events, *chunk);
    }
    // Whatever the body still holds after the message's end is not the page's.
    if (std::holds_alternative<model_api::StreamEvent::MessageStop>(event->value)) break;
  }
  // Hanging up before the closing chunk: the reader lets the reply go, and with it the
  // connection, while the page already shows the reply as ended.
  {
    model_api::StreamReceiver hung_up = std::move(receiver);
  }

  StreamChunk complete{.event_type = "stream_complete",
                       .query_id = query_id,
                       .text = std::move(reply_text),
                       .model = accumulator.model,
                       .input_tokens = accumulator.usage.input_tokens,
                       .output_tokens = accumulator.usage.output_tokens};
  if (stopped) complete.stopped = true;
  streaming::emit_stream_chunk(events, complete);

  queries.finish(query_id);
  logging::logger(engine_log_target)
      ->info("Query stream {} query_id={}", stopped ? "stopped" : "complete", query_id);
}

}  // namespace

void start_query_stream(boost::asio::any_io_executor executor, streaming::QueryTable& queries,
                        platform::EventSink& events, std::string query_id,
                        std::shared_ptr<streaming::CancelSignal> stop,
                        model_api::StreamReceiver receiver) {
  auto running = queries.count_running_stream();
  boost::asio::co_spawn(executor,
                        stream_query(queries, events, std::move(query_id), std::move(stop),
                                     std::move(receiver), std::move(running)),
                        boost::asio::detached);
}

}  // namespace loomi::engine

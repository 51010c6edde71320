#include "engine/query_stream.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <variant>

#include "engine/stream_event_to_chunk.hpp"
#include "logging/logging.hpp"
#include "loomi/model_api/stream_accumulator.hpp"

// g++ 12 at -O2 inlines Asio's coroutine-frame allocator into the coroutine and then wrongly
// reports its matching deallocation as mismatched.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace loomi::engine {

namespace {

// Counts the task as running for as long as its frame exists, also when the runtime stops and
// drops the frame before the stream has ended.
class RunningStream {
 public:
  explicit RunningStream(std::atomic<std::size_t>& count) : count_(&count) { count_->fetch_add(1); }
  RunningStream(RunningStream&& other) noexcept : count_(std::exchange(other.count_, nullptr)) {}
  RunningStream(const RunningStream&) = delete;
  RunningStream& operator=(const RunningStream&) = delete;
  RunningStream& operator=(RunningStream&&) = delete;
  ~RunningStream() {
    if (count_ != nullptr) count_->fetch_sub(1);
  }

 private:
  std::atomic<std::size_t>* count_;
};

boost::asio::awaitable<void> stream_query(AppState& state, platform::EventSink& events,
                                          std::string query_id, model_api::StreamReceiver receiver,
                                          [[maybe_unused]] RunningStream running) {
  model_api::StreamAccumulator accumulator;
  std::string reply_text;
  for (;;) {
    const auto event = co_await receiver.receive();
    if (!event) break;
    accumulator.on_event(*event);
    if (auto chunk = stream_event_to_chunk(query_id, *event)) {
      if (chunk->text) reply_text += *chunk->text;
      emit_stream_chunk(events, *chunk);
    }
    // Whatever the body still holds after the message's end is not the page's.
    if (std::holds_alternative<model_api::StreamEvent::MessageStop>(event->value)) break;
  }

  const StreamChunk complete{.event_type = "stream_complete",
                             .query_id = query_id,
                             .text = std::move(reply_text),
                             .model = accumulator.model,
                             .input_tokens = accumulator.usage.input_tokens,
                             .output_tokens = accumulator.usage.output_tokens};
  emit_stream_chunk(events, complete);

  {
    auto table = co_await state.active_queries.lock();
    table->erase(query_id);
  }
  logging::logger(engine_log_target)->info("Query stream complete query_id={}", query_id);
}

}  // namespace

void start_query_stream(boost::asio::any_io_executor executor, AppState& state,
                        platform::EventSink& events, std::string query_id,
                        model_api::StreamReceiver receiver) {
  // Counted before the task is handed over, so no one sees zero between the answer and its start.
  RunningStream running(state.running_streams);
  boost::asio::co_spawn(executor,
                        stream_query(state, events, std::move(query_id), std::move(receiver),
                                     std::move(running)),
                        boost::asio::detached);
}

}  // namespace loomi::engine

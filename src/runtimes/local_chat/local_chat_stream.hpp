#pragma once

// The streaming task of one chat with a local model server. It sends the request, then turns the
// reply into chunks as it arrives: "message_start" with the model once the server accepted,
// "text_delta" per piece of text, "error" with a readable reason when the chat fails, and always
// a closing "stream_complete" with the whole text, the model, the token counts and Ollama's
// speed when the server gave them. Every wait races the query's stop signal and the idle limit:
// a stop or a silent server ends the chat at once, and ending it drops the reply, which closes
// the connection so the server stops generating. A stopped chat's closing chunk is marked
// "stopped", and nothing of the query follows it.

#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <memory>
#include <string>

#include "platform/clock.hpp"
#include "platform/event_sink.hpp"
#include "runtimes/local_chat/local_chat_request.hpp"
#include "streaming/query_table.hpp"

namespace loomi::runtimes::local_chat {

struct LocalChatLimits {
  // The longest the server may stay silent, before its answer or between two pieces of it.
  std::chrono::milliseconds idle{std::chrono::seconds(120)};
  // The whole chat, from connecting to the last byte.
  std::chrono::milliseconds total{std::chrono::minutes(30)};
};

// What the chat runs with; the registered command gives the real clock and the default limits.
struct LocalChatContext {
  streaming::QueryTable& queries;
  platform::EventSink& events;
  boost::asio::any_io_executor executor;
  platform::Clock& clock;  // the idle limit is waited on it
  LocalChatLimits limits;
};

// "the server went silent: nothing arrived for 120 s" (or "for 300 ms" below a whole second).
std::string silent_server_text(std::chrono::milliseconds idle);

// Starts the task and returns at once; the query must already be in the table with `stop`. It
// counts as a running stream until it ends, and on its end the query leaves the table.
// Everything the context refers to must outlive the task.
void start_local_chat_stream(LocalChatContext context, LocalChatParams params, std::string query_id,
                             std::shared_ptr<streaming::CancelSignal> stop);

}  // namespace loomi::runtimes::local_chat

#pragma once

// g++ 12 at -O2 with the sanitizers inlines Asio's coroutine-frame allocator into the coroutines
// below and then wrongly reports its matching deallocation as mismatched.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// What the client tests share: a loopback server answering from a script, a sleep that only
// records its waits, a warning sink that keeps its warnings, a handler that keeps its events,
// and a coroutine that reads a whole stream.

#include <atomic>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fake_http_server.hpp"
#include "loomi/model_api/anthropic_client.hpp"

namespace loomi::model_api::testing {

// One reply after another, the last one repeated.
inline fakes::FakeHttpServer::Handler answer_in_turn(std::vector<fakes::ScriptedResponse> replies) {
  auto next = std::make_shared<std::atomic<std::size_t>>(0);
  auto script = std::make_shared<std::vector<fakes::ScriptedResponse>>(std::move(replies));
  return [next, script](const fakes::RecordedRequest&) {
    const std::size_t turn = std::min(next->fetch_add(1), script->size() - 1);
    return (*script)[turn];
  };
}

inline fakes::ScriptedResponse event_stream(std::string body) {
  return fakes::ScriptedResponse::text(200, std::move(body), "text/event-stream");
}

inline std::string sse_frame(std::string_view event, std::string_view data) {
  return "event: " + std::string(event) + "\ndata: " + std::string(data) + "\n\n";
}

// A short reply: start, one text block saying "Hi", stop.
inline std::string short_reply_body() {
  return sse_frame("message_start",
                   R"({"type":"message_start","message":{"id":"msg_1","model":"m1",)"
                   R"("usage":{"input_tokens":3,"output_tokens":1}}})") +
         sse_frame("content_block_start",
                   R"({"type":"content_block_start","index":0,)"
                   R"("content_block":{"type":"text","text":""}})") +
         sse_frame("content_block_delta",
                   R"({"type":"content_block_delta","index":0,)"
                   R"("delta":{"type":"text_delta","text":"Hi"}})") +
         sse_frame("content_block_stop", R"({"type":"content_block_stop","index":0})") +
         sse_frame("message_stop", R"({"type":"message_stop"})");
}

struct RecordedWaits {
  std::mutex mutex;
  std::vector<std::chrono::milliseconds> waits;

  std::vector<std::chrono::milliseconds> all() {
    std::lock_guard lock(mutex);
    return waits;
  }
};

inline boost::asio::awaitable<void> record_wait(std::shared_ptr<RecordedWaits> record,
                                                std::chrono::milliseconds duration) {
  {
    std::lock_guard lock(record->mutex);
    record->waits.push_back(duration);
  }
  co_return;
}

struct KeptWarning {
  std::string message;
  std::uint16_t status = 0;
  std::uint32_t attempt = 0;
  std::uint64_t wait_secs = 0;
  bool operator==(const KeptWarning&) const = default;
};

struct KeptWarnings {
  std::mutex mutex;
  std::vector<KeptWarning> warnings;

  std::vector<KeptWarning> all() {
    std::lock_guard lock(mutex);
    return warnings;
  }
};

// Hooks that never really wait and keep everything they are told.
struct RecordingHooks {
  std::shared_ptr<RecordedWaits> waits = std::make_shared<RecordedWaits>();
  std::shared_ptr<KeptWarnings> warnings = std::make_shared<KeptWarnings>();

  ClientHooks hooks() const {
    ClientHooks hooks;
    hooks.sleep = [record = waits](std::chrono::milliseconds duration) {
      return record_wait(record, duration);
    };
    hooks.warnings = [kept = warnings](const RetryWarning& warning) {
      std::lock_guard lock(kept->mutex);
      kept->warnings.push_back(
          {std::string(warning.message), warning.status, warning.attempt, warning.wait_secs});
    };
    return hooks;
  }
};

class KeepingHandler final : public StreamHandler {
 public:
  void on_event(const StreamEvent& event) override {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
  }
  std::vector<StreamEvent> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::vector<StreamEvent> events_;
};

inline CreateMessageRequest small_request() {
  CreateMessageRequest request;
  request.model = "m1";
  request.max_tokens = 64;
  request.messages.push_back({"user", Json("Hello")});
  request.stream = true;
  return request;
}

// Every event until the end, or the error of the call.
inline boost::asio::awaitable<std::expected<std::vector<StreamEvent>, ClaudeError>> read_stream(
    const AnthropicClient& client, std::shared_ptr<StreamHandler> handler) {
  auto request = small_request();
  auto started = co_await client.create_message_stream(std::move(request), std::move(handler));
  if (!started) co_return std::unexpected(std::move(started.error()));
  std::vector<StreamEvent> events;
  while (auto event = co_await started->receive()) events.push_back(std::move(*event));
  co_return events;
}

inline ClientConfig config_for(const fakes::FakeHttpServer& server) {
  ClientConfig config;
  config.api_key = "test-key";
  config.base_url = server.base_url();
  config.request_timeout = std::chrono::seconds(15);
  return config;
}

}  // namespace loomi::model_api::testing

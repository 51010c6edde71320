#pragma once

// Runs the engine's commands on the real asynchronous runtime against a loopback server standing
// in for the Messages API, with a clock that only records waits. Chunks are recorded as they are
// emitted, and a test can wait for the one it expects.

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "async/async_runtime.hpp"
#include "engine/engine_commands.hpp"
#include "chunk_recorder.hpp"
#include "streaming/stream_chunk.hpp"
#include "fake_clock.hpp"
#include "fake_http_server.hpp"

// g++ 12 at -O2 inlines Asio's coroutine-frame allocator into the coroutines and then wrongly
// reports its matching deallocation as mismatched.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace loomi::engine::testing {

inline constexpr auto patience = std::chrono::seconds(20);
inline constexpr std::string_view messages_path = "/v1/messages";

using fakes::ChunkRecorder;

// A promise a test keeps to let the fake server go on; opened at the latest when it goes, so a
// failing test never leaves the server waiting.
class Gate {
 public:
  Gate() : opened_(promise_.get_future().share()) {}
  ~Gate() { open(); }
  void open() {
    std::call_once(once_, [this] { promise_.set_value(); });
  }
  std::shared_future<void> future() const { return opened_; }
  void wait() const { opened_.wait(); }

 private:
  std::promise<void> promise_;
  std::shared_future<void> opened_;
  std::once_flag once_;
};

inline std::string sse(std::string_view event, std::string_view data) {
  return "event: " + std::string(event) + "\ndata: " + std::string(data) + "\n\n";
}

namespace frames {
inline std::string message_start(std::string_view model, int input, int output) {
  return sse("message_start", R"({"type":"message_start","message":{"id":"msg_1","model":")" +
                                  std::string(model) + R"(","usage":{"input_tokens":)" +
                                  std::to_string(input) + R"(,"output_tokens":)" +
                                  std::to_string(output) + "}}}");
}
inline std::string text_block_start() {
  return sse("content_block_start",
             R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})");
}
inline std::string text_delta(std::string_view text) {
  return sse("content_block_delta",
             R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":")" +
                 std::string(text) + R"("}})");
}
inline std::string block_stop() {
  return sse("content_block_stop", R"({"type":"content_block_stop","index":0})");
}
inline std::string message_delta_with_usage(int input, int output) {
  return sse("message_delta", R"({"type":"message_delta","delta":{"stop_reason":"end_turn"},)"
                              R"("usage":{"input_tokens":)" +
                                  std::to_string(input) + R"(,"output_tokens":)" +
                                  std::to_string(output) + "}}");
}
inline std::string message_delta_without_usage() {
  return sse("message_delta", R"({"type":"message_delta","delta":{"stop_reason":"end_turn"}})");
}
inline std::string message_stop() { return sse("message_stop", R"({"type":"message_stop"})"); }
inline std::string ping() { return sse("ping", R"({"type":"ping"})"); }
}  // namespace frames

// An ordinary reply saying `text` in the given pieces, from model "m1".
inline std::string ordinary_reply(const std::vector<std::string>& pieces) {
  std::string body = frames::message_start("m1", 3, 1) + frames::text_block_start();
  for (const auto& piece : pieces) body += frames::text_delta(piece);
  return body + frames::block_stop() + frames::message_delta_with_usage(3, 5) + frames::message_stop();
}

inline fakes::ScriptedResponse event_stream(std::vector<fakes::BodyPiece> pieces) {
  fakes::ScriptedResponse response;
  response.status = 200;
  response.headers.push_back({"Content-Type", "text/event-stream"});
  response.body = std::move(pieces);
  return response;
}

inline fakes::ScriptedResponse event_stream(std::string body) {
  return event_stream(std::vector<fakes::BodyPiece>{fakes::BodyPiece{.data = std::move(body)}});
}

class EngineHarness {
 public:
  explicit EngineHarness(EngineSettings settings = {}) : state(std::move(settings)) {}

  fakes::FakeHttpServer api;
  loomi::testing::FakeClock clock;
  AppState state;
  streaming::QueryTable queries;
  ChunkRecorder events;

  EngineContext context() {
    return EngineContext{state, queries, events, runtime_.executor(), clock, "0.4.4"};
  }

  // Answers every request with `response`.
  void api_answers(fakes::ScriptedResponse response) {
    api.on("POST", std::string(messages_path),
           [response](const fakes::RecordedRequest&) { return response; });
  }

  // Starts a command on the runtime; its answer comes through the future.
  std::future<app::CommandOutcome> start(boost::asio::awaitable<app::CommandOutcome> work) {
    return boost::asio::co_spawn(runtime_.executor(), std::move(work), boost::asio::use_future);
  }

  static app::CommandOutcome answer_of(std::future<app::CommandOutcome>& answer) {
    if (answer.wait_for(patience) != std::future_status::ready) {
      throw std::runtime_error("the command did not answer within 20 s");
    }
    return answer.get();
  }

  app::CommandOutcome run(boost::asio::awaitable<app::CommandOutcome> work) {
    auto answer = start(std::move(work));
    return answer_of(answer);
  }

  app::CommandOutcome initialize(InitParams params) { return run(run_initialize(context(), std::move(params))); }

  // Initialises against the loopback server with a test key.
  void initialize_against_api(std::string key = "sk-test-key") {
    auto answered = initialize(InitParams{.api_key = std::move(key), .api_base = api.base_url()});
    if (!answered) throw std::runtime_error("initialize failed: " + answered.error());
  }

  app::CommandOutcome query(std::string prompt) { return query(QueryParams{.prompt = std::move(prompt)}); }
  app::CommandOutcome query(QueryParams params) { return run(run_query(context(), std::move(params))); }
  std::future<app::CommandOutcome> start_query(std::string prompt) {
    return start(run_query(context(), QueryParams{.prompt = std::move(prompt)}));
  }
  app::CommandOutcome cancel(std::string query_id) {
    return run(run_cancel_query(context(), std::move(query_id)));
  }
  Json status() { return run(run_engine_status(context())).value(); }

  // True once every streaming task has ended. "stream_complete" is emitted before the task takes
  // the query out of the table, so a test that looks at the table afterwards waits for this.
  bool wait_until_streams_end() const {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (queries.running_streams() > 0) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // A query that answered, its identifier; the test fails when it did not.
  static std::string query_id_of(const app::CommandOutcome& answer) {
    if (!answer) throw std::runtime_error("the query failed: " + answer.error());
    return answer->at("query_id").get<std::string>();
  }

 private:
  // Last member: stopped first, while everything its tasks use is still there; the state's
  // client goes with it, as in the core.
  async::AsyncRuntime runtime_{2};
};

}  // namespace loomi::engine::testing

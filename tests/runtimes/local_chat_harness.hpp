#pragma once

// Runs `local_llm_chat` on the real asynchronous runtime and clock against a loopback stand-in of
// a local model server, with limits a test chooses; chunks are recorded as they are emitted.

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <stdexcept>
#include <thread>

#include "async/async_runtime.hpp"
#include "chunk_recorder.hpp"
#include "fake_http_server.hpp"
#include "runtimes/local_chat/local_chat_command.hpp"
#include "streaming/query_table.hpp"

// g++ 12 at -O2 inlines Asio's coroutine-frame allocator into the coroutines and then wrongly
// reports its matching deallocation as mismatched.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace loomi::runtimes::local_chat::testing {

using fakes::ChunkRecorder;
inline constexpr auto patience = ChunkRecorder::patience;

class LocalChatHarness {
 public:
  fakes::FakeHttpServer server;
  streaming::QueryTable queries;
  ChunkRecorder events;
  platform::SteadyClock clock;
  LocalChatLimits limits;

  // The chat's answer: its query identifier, or the failure text.
  std::expected<std::string, std::string> chat(LocalChatParams params,
                                               std::optional<std::string> server_name) {
    if (!params.base_url) params.base_url = server.base_url();
    LocalChatContext context{queries, events, runtime_.executor(), clock, limits};
    auto answer = boost::asio::co_spawn(
        runtime_.executor(), run_local_chat(context, std::move(params), std::move(server_name)),
        boost::asio::use_future);
    if (answer.wait_for(patience) != std::future_status::ready) {
      throw std::runtime_error("local_llm_chat did not answer within 20 s");
    }
    auto outcome = answer.get();
    if (!outcome) return std::unexpected(outcome.error());
    return outcome->at("query_id").get<std::string>();
  }

  // A chat that must start; the test fails when it does not.
  std::string started_chat(LocalChatParams params, std::optional<std::string> server_name) {
    auto id = chat(std::move(params), std::move(server_name));
    if (!id) throw std::runtime_error("local_llm_chat failed: " + id.error());
    return *id;
  }

  // Waits for the query's closing chunk and then for its task to be gone.
  Json complete_of(const std::string& query_id) {
    if (!events.wait_for(query_id, "stream_complete")) throw std::runtime_error("no stream_complete");
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (queries.running_streams() > 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return events.chunks_of(query_id).back();
  }

 private:
  async::AsyncRuntime runtime_{2};  // last: stopped first, while what its tasks use is there
};

inline fakes::ScriptedResponse streamed(std::vector<fakes::BodyPiece> pieces,
                                        std::string content_type = "application/x-ndjson") {
  fakes::ScriptedResponse response;
  response.status = 200;
  response.headers.push_back({"Content-Type", std::move(content_type)});
  response.body = std::move(pieces);
  response.framing = fakes::Framing::chunked;
  return response;
}

}  // namespace loomi::runtimes::local_chat::testing
